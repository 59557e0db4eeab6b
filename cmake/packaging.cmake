# What an install puts where, and the packages made from it: a .deb from the
# native build, a .zip from the Windows build. Included at the end of the top
# CMakeLists, so every program target is known here.

set(WOCHLAUF_PROGRAMS wochlauf)
if(TARGET wochlauf-pruefen)
  list(APPEND WOCHLAUF_PROGRAMS wochlauf-pruefen)
endif()

if(WIN32)
  # One folder "wochlauf" with the programs, the README, the man pages and the
  # example: unpacked into %USERPROFILE% it is where wochlauf-autostart.bat
  # looks.
  set(WOCHLAUF_BIN_DESTINATION wochlauf)
  set(WOCHLAUF_DOC_DESTINATION wochlauf)
  set(WOCHLAUF_EXAMPLE_DESTINATION wochlauf/beispiel)
  set(WOCHLAUF_EXAMPLE_FILES examples/windows/WOCHLAUF.PRG examples/windows/gruss.bat
                             examples/windows/wochlauf-autostart.bat)
else()
  set(WOCHLAUF_BIN_DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(WOCHLAUF_EXAMPLE_DESTINATION ${WOCHLAUF_DOC_DESTINATION}/examples)
  set(WOCHLAUF_EXAMPLE_FILES examples/WOCHLAUF.PRG examples/gruss.bat examples/.editorconfig
                             examples/systemd/wochlauf.timer)
  # The unit names the program where this install puts it.
  configure_file(examples/systemd/wochlauf.service.in
                 ${CMAKE_CURRENT_BINARY_DIR}/examples/wochlauf.service @ONLY)
  list(APPEND WOCHLAUF_EXAMPLE_FILES ${CMAKE_CURRENT_BINARY_DIR}/examples/wochlauf.service)
endif()

install(TARGETS ${WOCHLAUF_PROGRAMS} RUNTIME DESTINATION ${WOCHLAUF_BIN_DESTINATION})
# Installed programs carry no debug information, whatever the build type and
# whether or not the install was asked to strip.
if(CMAKE_STRIP)
  foreach(program IN LISTS WOCHLAUF_PROGRAMS)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded -R .comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${WOCHLAUF_BIN_DESTINATION}/$<TARGET_FILE_NAME:${program}>\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()
# From a list, never the folder: a run of the example in the source tree
# leaves its run log there.
install(FILES ${WOCHLAUF_EXAMPLE_FILES} DESTINATION ${WOCHLAUF_EXAMPLE_DESTINATION})
# The form of wochlauf-pruefen --json, for scripts that check what they read.
if(TARGET wochlauf-pruefen)
  install(FILES man/wochlauf-pruefen.schema.json DESTINATION ${WOCHLAUF_DOC_DESTINATION})
endif()

if(WIN32)
  # A README of its own for Windows users, as Notepad reads it best: UTF-8
  # with a byte order mark, CR LF.
  file(READ packaging/windows/README.txt WOCHLAUF_README)
  string(REPLACE "\n" "\r\n" WOCHLAUF_README "${WOCHLAUF_README}")
  string(ASCII 239 187 191 WOCHLAUF_BOM)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.txt "${WOCHLAUF_BOM}${WOCHLAUF_README}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/windows/README.txt)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION ${WOCHLAUF_DOC_DESTINATION})
  # Windows has no man: the pages go along as rendered texts.
  find_program(WOCHLAUF_GROFF groff)
  if(WOCHLAUF_GROFF)
    set(WOCHLAUF_MAN_TEXTS)
    foreach(page man/wochlauf.1 man/wochlauf-pruefen.1 man/WOCHLAUF.PRG.5 man/WOCHLAUF.LOG.5)
      get_filename_component(name ${page} NAME_WLE)
      set(out ${CMAKE_CURRENT_BINARY_DIR}/handbuch/${name}.txt)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${WOCHLAUF_GROFF} -DPAGE=${CMAKE_CURRENT_SOURCE_DIR}/${page}
                -DOUTPUT=${out} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/man_text.cmake
        DEPENDS ${page} cmake/man_text.cmake VERBATIM)
      list(APPEND WOCHLAUF_MAN_TEXTS ${out})
    endforeach()
    add_custom_target(wochlauf_man_texts ALL DEPENDS ${WOCHLAUF_MAN_TEXTS})
    install(FILES ${WOCHLAUF_MAN_TEXTS} DESTINATION wochlauf/handbuch)
  else()
    message(WARNING "groff is missing: the Windows package goes without the man pages as texts")
  endif()
else()
  install(FILES README.md DESTINATION ${WOCHLAUF_DOC_DESTINATION})
  # Sourced by ~/.profile, so it lives where programs may rely on it, not
  # under /usr/share/doc.
  install(FILES examples/anmeldung/wochlauf-anmeldung.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/wochlauf)
  install(FILES packaging/bash-completion/wochlauf packaging/bash-completion/wochlauf-pruefen
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES packaging/vim/syntax/wochlauf.vim DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/syntax)
  install(FILES packaging/vim/ftdetect/wochlauf.vim DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/ftdetect)
  # Man pages go in compressed, as the man pages of a Debian system are.
  find_program(WOCHLAUF_GZIP gzip REQUIRED)
  set(WOCHLAUF_MAN_PAGES man/wochlauf.1 man/WOCHLAUF.PRG.5 man/WOCHLAUF.LOG.5)
  if(TARGET wochlauf-pruefen)
    list(APPEND WOCHLAUF_MAN_PAGES man/wochlauf-pruefen.1)
  endif()
  set(WOCHLAUF_MAN_OUTPUTS)
  foreach(page IN LISTS WOCHLAUF_MAN_PAGES)
    get_filename_component(name ${page} NAME)
    string(REGEX MATCH "[0-9]$" section ${name})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${name})
    add_custom_command(OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${page} ${out}
      COMMAND ${WOCHLAUF_GZIP} -9 -n -f ${out}
      DEPENDS ${page} VERBATIM)
    list(APPEND WOCHLAUF_MAN_OUTPUTS ${out}.gz)
    install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  add_custom_target(wochlauf_man_pages ALL DEPENDS ${WOCHLAUF_MAN_OUTPUTS})
  install(FILES packaging/copyright DESTINATION ${WOCHLAUF_DOC_DESTINATION})
  # The changelog a Debian package carries, compressed like the man pages.
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog ${changelog}
    COMMAND ${WOCHLAUF_GZIP} -9 -n -f ${changelog}
    DEPENDS packaging/changelog VERBATIM)
  add_custom_target(wochlauf_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${WOCHLAUF_DOC_DESTINATION})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME wochlauf)
endif()

# A note for whoever installs elsewhere than configured: banner line 3 and the
# usage text name the documentation at the configured prefix.
if(NOT WIN32 AND WOCHLAUF_README_AT STREQUAL "${PROJECT_SOURCE_DIR}/README.md")
  install(CODE "message(WARNING \"wochlauf was configured without an install prefix: its banner names ${WOCHLAUF_WEB_ADDRESS}. Configure a new build tree with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX} to install there.\")")
elseif(NOT WIN32)
  install(CODE "if(NOT \"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
    message(WARNING \"wochlauf was configured for ${CMAKE_INSTALL_PREFIX}: its banner names ${WOCHLAUF_WEB_ADDRESS}. Configure with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX} to install there.\")
  endif()")
endif()

# --- Packages ------------------------------------------------------------------
set(CPACK_PACKAGE_NAME wochlauf)
set(CPACK_PACKAGE_VENDOR "WOCHLAUF-Entwickler")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(WOCHLAUF_NOBODY "unbekannt <unbekannt@invalid>")
# Whoever builds a package maintains it: the Debian tools' own variables name
# them, and nobody is named where they are not set.
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" MATCHES "<")
  set(WOCHLAUF_DEFAULT_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
elseif(DEFINED ENV{DEBEMAIL})
  set(WOCHLAUF_DEFAULT_MAINTAINER "$ENV{DEBEMAIL}")
else()
  set(WOCHLAUF_DEFAULT_MAINTAINER "${WOCHLAUF_NOBODY}")
endif()
set(WOCHLAUF_MAINTAINER "${WOCHLAUF_DEFAULT_MAINTAINER}"
    CACHE STRING "Maintainer of the packages, \"Name <address>\"")
set(WOCHLAUF_HOMEPAGE "" CACHE STRING "Web site named by the .deb (empty: no Homepage field)")
set(CPACK_PACKAGE_CONTACT "${WOCHLAUF_MAINTAINER}")
if(NOT WIN32)
  file(READ packaging/lintian-overrides WOCHLAUF_OVERRIDES)
  if(WOCHLAUF_MAINTAINER STREQUAL WOCHLAUF_NOBODY)
    string(APPEND WOCHLAUF_OVERRIDES
      "# Nobody was named as maintainer at configure time: the address of the\n"
      "# placeholder is under the reserved domain .invalid, so that it reaches nobody.\n"
      "wochlauf: bogus-mail-host Maintainer unbekannt@invalid\n")
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides "${WOCHLAUF_OVERRIDES}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/lintian-overrides)
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Programme nach Wochentag starten / start programs by the day of the week")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME wochlauf-${PROJECT_VERSION}-win64)
  # The install itself makes the one folder "wochlauf".
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  # The package installs where the build was configured to look for its
  # documentation.
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(NOT WOCHLAUF_HOMEPAGE STREQUAL "")
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WOCHLAUF_HOMEPAGE}")
  endif()
  # The summary above is the first line; this is the long text under it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"WOCHLAUF liest beim Anmelden oder Systemstart den Wochenplan WOCHLAUF.PRG im
aktuellen Verzeichnis und startet jede Zeile, die den heutigen Wochentag
nennt, über den Kommandointerpreter; nach jedem Start wartet es die
Sekunden der Zeile. Jeder Lauf wird in WOCHLAUF.LOG protokolliert.
.
WOCHLAUF reads the weekly schedule WOCHLAUF.PRG in the current directory at
login or startup and starts every line that names today's weekday through
the command interpreter, waiting the line's seconds after each start. Every
run is recorded in WOCHLAUF.LOG. Its console texts are German.")
endif()
include(CPack)
