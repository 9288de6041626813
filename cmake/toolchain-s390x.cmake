# SPDX-License-Identifier: MIT
# 64-bit IBM Z, big-endian: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-s390x.cmake
set(cross_triple s390x-linux-gnu)
set(cross_processor s390x)
set(cross_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
