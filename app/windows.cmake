# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program and its zip, included from app/CMakeLists.txt: an unzipped folder starts
# as it is, and may be given away as it is.

# The program file carries the window's icon, a version Explorer can show and its manifest.
configure_file(varmeno.exe.manifest.in ${CMAKE_CURRENT_BINARY_DIR}/varmeno.exe.manifest @ONLY)
configure_file(varmeno.rc.in ${CMAKE_CURRENT_BINARY_DIR}/varmeno.rc @ONLY)
target_sources(varmeno PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/varmeno.rc)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/varmeno.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_CURRENT_BINARY_DIR}/varmeno.exe.manifest ${PROJECT_SOURCE_DIR}/assets/varmeno.ico)

# The program, Qt's libraries and the plugins it loads, and the compiler's run-time libraries
# beside it, each stripped of its symbols (libstdc++ is 24 MB with them, 2 MB without).
install(TARGETS varmeno RUNTIME DESTINATION .)
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_bin ${qt_core_dll} DIRECTORY)
get_filename_component(qt_root ${qt_bin} DIRECTORY)
set(bundled
  ${qt_bin}/Qt6Core.dll ${qt_bin}/Qt6Gui.dll ${qt_bin}/Qt6Widgets.dll
  ${qt_root}/plugins/platforms/qwindows.dll ${qt_root}/plugins/styles/qwindowsvistastyle.dll)
set(bundled_into . . . platforms styles)
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND bundled ${runtime_path})
  list(APPEND bundled_into .)
endforeach()
set(stripped_files)
foreach(file destination IN ZIP_LISTS bundled bundled_into)
  get_filename_component(name ${file} NAME)
  set(stripped ${CMAKE_CURRENT_BINARY_DIR}/bundled/${destination}/${name})
  add_custom_command(OUTPUT ${stripped}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/bundled/${destination}
                     COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped} ${file}
                     DEPENDS ${file} VERBATIM)
  list(APPEND stripped_files ${stripped})
  install(FILES ${stripped} DESTINATION ${destination})
endforeach()
add_custom_target(varmeno_bundled ALL DEPENDS ${stripped_files})

# The licences, and where the sources are: Varmeno's, Qt's, the compiler's.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpfullversion
                OUTPUT_VARIABLE VARMENO_GCC_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
set(VARMENO_QT_VERSION ${Qt6Core_VERSION})
# mingw-w64's version as Debian packs it; its headers say the same where dpkg is not there.
execute_process(COMMAND dpkg-query -W -f=\${Version} mingw-w64-common
                OUTPUT_VARIABLE VARMENO_MINGW_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT VARMENO_MINGW_VERSION)
  set(VARMENO_MINGW_VERSION "of Debian 12")
endif()
configure_file(zip/NOTICE.txt.in ${CMAKE_CURRENT_BINARY_DIR}/NOTICE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt COPYONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/NOTICE.txt
              zip/LGPL-3.0.txt zip/GCC-RUNTIME-LIBRARY-EXCEPTION.txt zip/Qt-copyright.txt
        DESTINATION .)
