# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it makes each package. A Debian package's dependencies come from
# dpkg-shlibdeps, which reads the libraries the program links; without it CPack would still
# make a package, with none of them. Better no package than one that installs and cannot run.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool dpkg-shlibdeps file)
    find_program(VARMENO_${tool} ${tool})
    if(NOT VARMENO_${tool})
      if(tool STREQUAL "file")
        set(package file)
      else()
        set(package dpkg-dev)
      endif()
      message(FATAL_ERROR "${tool} is missing: the package's dependencies cannot be told without it. "
                          "Install ${package} (apt-get install ${package}), or use ./package, which does.")
    endif()
  endforeach()
endif()
