# SPDX-License-Identifier: MIT
# 32-bit x86, run on the 64-bit machine itself: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake
set(cross_triple i686-linux-gnu)
set(cross_processor i686)
set(cross_loader ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
