# SPDX-License-Identifier: MIT
# Read by CPack for each package it makes: the Debian package installs under /usr, while the
# source tarball keeps the tree's own layout.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
