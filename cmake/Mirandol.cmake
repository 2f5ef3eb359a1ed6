# Shared settings for every target of the project.

# A target's moc and uic run as soon as its own sources exist, and a static library compiles without
# waiting for the libraries it links: the layers build side by side instead of one after the other.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

# mold links the test and benchmark programs in a fraction of the default linker's time. Each
# loadable segment starts on a page of its own: mold 1.10 may otherwise begin the read-only-after-
# relocation range a few bytes before its segment, in a page that is not mapped, and the loader then
# refuses the program ("cannot apply additional memory protection after relocation"), depending only
# on how large the sections happen to be.
find_program(MIRANDOL_MOLD mold)
if(MIRANDOL_MOLD)
  add_link_options(-fuse-ld=mold LINKER:-z,separate-loadable-segments)
endif()

add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER
                        QT_DISABLE_DEPRECATED_UP_TO=0x060400)

# Paths inside objects and precompiled headers relative to the tree, so that a clone in another
# folder produces the same bytes and ccache hits.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

# Qt's test module defines the absolute build and source folders of every test target; nothing here
# uses them (tests find their data through the source folder), and they would keep ccache from hitting.
get_target_property(_qt_test_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
if(_qt_test_defs)
  list(FILTER _qt_test_defs EXCLUDE REGEX "QT_TESTCASE_(BUILD|SOURCE)DIR")
  set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS ${_qt_test_defs})
endif()

set(MIRANDOL_WARNINGS -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual)
if(MIRANDOL_WERROR)
  list(APPEND MIRANDOL_WARNINGS -Werror)
endif()
# A unity batch includes each source as a header, and GCC then takes a test fixture in an anonymous
# namespace for a header's type that every includer would see differently.
if(CMAKE_UNITY_BUILD)
  list(APPEND MIRANDOL_WARNINGS -Wno-subobject-linkage)
endif()

# Qt and standard headers that nearly every translation unit includes.
set(MIRANDOL_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QList> <QtCore/QHash>
  <QtCore/QDateTime> <QtCore/QObject> <QtCore/QDebug>
  <memory> <vector> <functional> <optional> <stdexcept>)
# The targets with windows (framework UI, shell, areas, program, their tests) also precompile the
# widget headers that their windows and generated form classes include nearly everywhere; the
# UI-free targets keep the small set.
set(MIRANDOL_UI_PCH_HEADERS ${MIRANDOL_PCH_HEADERS}
  <QtGui/QAction> <QtGui/QKeyEvent> <QtGui/QShowEvent>
  <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QPushButton>
  <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QCheckBox> <QtWidgets/QComboBox>
  <QtWidgets/QToolButton> <QtWidgets/QGroupBox> <QtWidgets/QTabWidget> <QtWidgets/QBoxLayout>
  <QtWidgets/QGridLayout> <QtWidgets/QHeaderView> <QtWidgets/QListWidget> <QtWidgets/QTreeWidget>
  <QtWidgets/QTableWidget> <QtWidgets/QPlainTextEdit> <QtWidgets/QMenu> <QtWidgets/QMessageBox>)

# Each set is precompiled once for the whole tree in a target of its own that nothing links, and every
# target reuses it: a precompiled header per target cost as much as compiling it sixty times over. The
# compiler takes a precompiled header only where every macro of the command line is the same, so all
# targets get the same set: the QT_*_LIB macros only choose QtTest's helpers, and -pthread comes with
# the platform's libraries anyway. A drift fails the build (-Winvalid-pch).
add_compile_options(-pthread)
add_compile_definitions(POINTERHOLDER_TRANSITION=4 QT_CORE_LIB QT_GUI_LIB QT_SQL_LIB QT_WIDGETS_LIB
                        QT_NETWORK_LIB QT_PDF_LIB QT_PDFWIDGETS_LIB QT_TESTLIB_LIB)
list(APPEND MIRANDOL_WARNINGS -Winvalid-pch)
# The test programs' own code is compiled without optimisation: it runs once per case and spends its
# time in the libraries under test and the database server, and unoptimised it compiles in about
# half the time. The libraries keep the build type's flags.
set(MIRANDOL_TEST_OPTIONS -O0)

#   mirandol_pch_target(NAME [TEST] HEADERS... LINK TARGET...)   TEST: with the test programs' options
function(mirandol_pch_target name)
  cmake_parse_arguments(ARG "TEST" "" "HEADERS;LINK" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_compile_options(${name} PRIVATE ${MIRANDOL_WARNINGS})
  if(ARG_TEST)
    target_compile_options(${name} PRIVATE ${MIRANDOL_TEST_OPTIONS})
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARG_LINK})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTOUIC OFF)
endfunction()
mirandol_pch_target(mirandol_pch HEADERS ${MIRANDOL_PCH_HEADERS})
mirandol_pch_target(mirandol_pch_ui HEADERS ${MIRANDOL_UI_PCH_HEADERS})
# The test programs' two (with GoogleTest's macros) stand in tests/.

#   mirandol_target_defaults(TARGET [UI] [TEST])   warnings and the precompiled headers; UI: with
#   widgets; TEST: a program or library that links GoogleTest
function(mirandol_target_defaults target)
  cmake_parse_arguments(ARG "UI;TEST" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${MIRANDOL_WARNINGS})
  set(donor mirandol_pch)
  if(ARG_TEST)
    target_compile_options(${target} PRIVATE ${MIRANDOL_TEST_OPTIONS})
    string(APPEND donor _test)
  endif()
  if(ARG_UI)
    string(APPEND donor _ui)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# The test support's paths (tests/support/TestPaths.cpp) in TARGET: the only object that names the
# source folder, so that the others are the same bytes in any clone and the compiler cache hits.
function(mirandol_add_test_paths target)
  set(source ${PROJECT_SOURCE_DIR}/tests/support/TestPaths.cpp)
  target_sources(${target} PRIVATE ${source} ${PROJECT_SOURCE_DIR}/tests/support/TestPaths.h)
  set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
    COMPILE_DEFINITIONS "MIRANDOL_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\""
    SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The icon collections (.qrc) of TARGET in a library of their own: resource compilation in a target
# waits for every library that target links, a library without links starts at once. The code
# names each collection with Q_INIT_RESOURCE, which pulls it out of the archive.
function(mirandol_resources target)
  if(NOT ARGN)
    return()
  endif()
  add_library(${target}_resources STATIC ${ARGN})
  set_target_properties(${target}_resources PROPERTIES AUTORCC ON AUTOMOC OFF AUTOUIC OFF)
  target_link_libraries(${target}_resources PRIVATE Qt6::Core)
  target_link_libraries(${target} PRIVATE ${target}_resources)
endfunction()

# One static library per area: every .cpp, .h and .ui below the folder belongs to it, or below the
# named subfolders (FOLDERS) when one folder holds two libraries; EXCLUDE leaves out subfolders that
# are a library of their own.
#   mirandol_area_library(NAME [UI] [FOLDERS DIR...] [EXCLUDE DIR...] LINK TARGET...)
function(mirandol_area_library name)
  cmake_parse_arguments(ARG "UI" "" "LINK;FOLDERS;EXCLUDE" ${ARGN})
  set(roots ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDERS)
    list(TRANSFORM ARG_FOLDERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE roots)
  endif()
  set(patterns)
  foreach(root IN LISTS roots)
    list(APPEND patterns ${root}/*.cpp ${root}/*.h ${root}/*.ui)
    list(APPEND resource_patterns ${root}/*.qrc)
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS ${resource_patterns})
  foreach(folder IN LISTS ARG_EXCLUDE)
    set(below ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    foreach(kind IN ITEMS sources resources)
      set(kept)
      foreach(file IN LISTS ${kind})
        cmake_path(IS_PREFIX below "${file}" NORMALIZE inside)
        if(NOT inside)
          list(APPEND kept ${file})
        endif()
      endforeach()
      set(${kind} ${kept})
    endforeach()
  endforeach()
  if(NOT sources)
    # An area whose code has not been written yet still offers its include path and links.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}/forms)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  mirandol_resources(${name} ${resources})
  if(ARG_UI)
    mirandol_target_defaults(${name} UI)
  else()
    mirandol_target_defaults(${name})
  endif()
endfunction()

# One GoogleTest program per area; each test case becomes a CTest test so they run in parallel.
#   mirandol_area_test(NAME [UI | CORE | DRAWING] [DATABASE] [SOURCES FILE...] [ENVIRONMENT VAR=VALUE...]
#                      LINK TARGET...)
# UI: the widget headers precompiled. CORE: a program of a layer without windows, started without a
# window system, and a test that it loads no widget, Qt Gui, printing or PDF library: every library
# of its link line stays a dependency of the program, so the test sees what was linked, not only
# what was used. DRAWING: the same for the platform's parts that draw, started as a GUI application;
# its test refuses widgets only. SOURCES:
# these files instead of every one below the folder. ENVIRONMENT: set for every test of the program.
function(mirandol_area_test name)
  cmake_parse_arguments(ARG "UI;CORE;DRAWING;DATABASE" "" "LINK;SOURCES;ENVIRONMENT" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_executable(${name} ${sources})
  if(ARG_CORE OR ARG_DRAWING)
    set(entry mirandol_testmain_drawing)
    set(refused)
    if(ARG_CORE)
      set(entry mirandol_testmain_core)
      set(refused --no-gui)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LINK} mirandol_testsupport_core ${entry} GTest::gtest GTest::gmock)
    target_link_options(${name} PRIVATE LINKER:--no-as-needed)
    add_test(NAME ${name}_links_no_widgets
             COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check-no-widgets ${refused} $<TARGET_FILE:${name}>)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LINK} mirandol_testsupport GTest::gtest GTest::gmock)
  endif()
  if(ARG_UI)
    mirandol_target_defaults(${name} UI TEST)
  else()
    mirandol_target_defaults(${name} TEST)
  endif()
  set(props LABELS ${name})
  if(ARG_DATABASE)
    list(APPEND props FIXTURES_REQUIRED mirandol_pgserver)
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${props})
endfunction()
