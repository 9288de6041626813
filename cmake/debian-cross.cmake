# SPDX-License-Identifier: MIT
# Cross builds with Debian's cross compilers (package g++-TRIPLE), their programs run by
# qemu-user with the target's libraries (package qemu-user). A toolchain file sets
# cross_triple, cross_processor and cross_qemu, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_processor})
set(CMAKE_C_COMPILER ${cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(cross_qemu)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_qemu} -L /usr/${cross_triple})
else()
  # The machine runs the target's code itself: only the target's loader and libraries are
  # needed, and they are where the cross compiler's libraries are.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${cross_triple}/lib/${cross_loader}
      --library-path /usr/${cross_triple}/lib)
endif()
