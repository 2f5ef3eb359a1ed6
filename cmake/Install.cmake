# Installing the program and the database installation (cmake --install), and the two Debian
# packages that scripts/package makes of them with CPack:
#   mirandol     component "program":  bin/mirandol, share/mirandol/ (Qt's German texts), the desktop
#                entry, the icon and the manual page
#   mirandol-db  components "database" and "demo": share/mirandol/db/ with install, sql/, rado/ and
#                the optional demo/
# The program finds share/mirandol/ from its own folder (framework/util/noxProgramFiles.h).

include(GNUInstallDirs)

# Installing needs only the program, not the tests and benchmarks of the same build folder:
# scripts/package builds the target itself.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

set(MIRANDOL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/mirandol)
set(MIRANDOL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(MIRANDOL_ICON_DIR ${PROJECT_SOURCE_DIR}/src/app/icons/program)

# ---- the program --------------------------------------------------------------------------------
install(TARGETS mirandol RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

# The German texts of Qt's dialogs, from the Qt the program was built with.
get_target_property(_mirandol_qmake Qt6::qmake LOCATION)
execute_process(COMMAND ${_mirandol_qmake} -query QT_INSTALL_TRANSLATIONS OUTPUT_VARIABLE _mirandol_qt_translations
                OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(MIRANDOL_QTBASE_DE qtbase_de.qm PATHS ${_mirandol_qt_translations} /usr/share/qt6/translations
          NO_DEFAULT_PATH REQUIRED)
install(FILES ${MIRANDOL_QTBASE_DE} DESTINATION ${MIRANDOL_INSTALL_DATADIR}/translations COMPONENT program)

install(FILES ${MIRANDOL_PACKAGING_DIR}/mirandol.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT program)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
  install(FILES ${MIRANDOL_ICON_DIR}/mirandol-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME mirandol.png COMPONENT program)
endforeach()
install(FILES ${MIRANDOL_ICON_DIR}/mirandol.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT program)

# ---- the database installation --------------------------------------------------------------------
install(PROGRAMS ${PROJECT_SOURCE_DIR}/db/install DESTINATION ${MIRANDOL_INSTALL_DATADIR}/db COMPONENT database)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/db/sql ${PROJECT_SOURCE_DIR}/db/rado
        DESTINATION ${MIRANDOL_INSTALL_DATADIR}/db COMPONENT database)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/db/demo DESTINATION ${MIRANDOL_INSTALL_DATADIR}/db COMPONENT demo)

# ---- Debian's documentation of each package ---------------------------------------------------------
# A package without a Debian revision is native: its change log is changelog.gz.
set(_mirandol_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${MIRANDOL_PACKAGING_DIR}/changelog.in ${_mirandol_changelog} @ONLY)
find_program(MIRANDOL_GZIP gzip REQUIRED)
execute_process(COMMAND ${MIRANDOL_GZIP} -9 -n -c ${_mirandol_changelog} OUTPUT_FILE ${_mirandol_changelog}.gz
                COMMAND_ERROR_IS_FATAL ANY)
foreach(package_component IN ITEMS "mirandol;program" "mirandol-db;database")
  list(GET package_component 0 package)
  list(GET package_component 1 component)
  install(FILES ${MIRANDOL_PACKAGING_DIR}/copyright ${_mirandol_changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
# The program's manual page, German as the program, compressed as Debian's pages are.
set(_mirandol_manpage ${CMAKE_BINARY_DIR}/packaging/mirandol.1.gz)
execute_process(COMMAND ${MIRANDOL_GZIP} -9 -n -c ${MIRANDOL_PACKAGING_DIR}/mirandol.1 OUTPUT_FILE ${_mirandol_manpage}
                COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MIRANDOL_PACKAGING_DIR}/mirandol.1)
install(FILES ${_mirandol_manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)

# ---- the Debian packages ----------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirandol)
set(CPACK_PACKAGE_VENDOR Brasko)
set(CPACK_PACKAGE_CONTACT "Brasko Support <support@brasko.de>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_COMPONENTS_ALL program database demo)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

set(CPACK_COMPONENT_PROGRAM_GROUP program)
set(CPACK_COMPONENT_DATABASE_GROUP db)
set(CPACK_COMPONENT_DEMO_GROUP db)

# The program: its libraries' packages as dpkg-shlibdeps finds them, and what it loads at run time
# without linking it: Qt's database drivers.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME mirandol)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libqt6sql6-psql, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "business program of a film distributor\n\
Mirandol keeps a film distributor's business with cinemas: master data of\n\
cinema chains, operators, cinemas and films, engagements booked per play\n\
week, settlement of film rent, invoicing, payments, dunning and the\n\
accounting journal, and every document as a PDF. Its user interface is\n\
German. Several workstations share one PostgreSQL database, which the\n\
package mirandol-db installs.")

# The database installation: SQL and shell scripts for any architecture, run with psql.
set(CPACK_DEBIAN_DB_PACKAGE_NAME mirandol-db)
set(CPACK_DEBIAN_DB_PACKAGE_SECTION database)
set(CPACK_DEBIAN_DB_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DB_PACKAGE_DEPENDS "postgresql-15")
set(CPACK_DEBIAN_DB_DESCRIPTION
    "database installation of Mirandol\n\
The script /usr/share/mirandol/db/install creates a Mirandol database on a\n\
PostgreSQL 15 server with its tables, views, functions and the system\n\
definitions of the query engine; with --demo it also fills in the demo data.")

include(CPack)
