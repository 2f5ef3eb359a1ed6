# Shared settings for every target of the project.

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

# Qt and standard headers that nearly every translation unit includes; precompiled once per target.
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

#   mirandol_target_defaults(TARGET [UI])   warnings and the precompiled headers; UI: with widgets
function(mirandol_target_defaults target)
  cmake_parse_arguments(ARG "UI" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${MIRANDOL_WARNINGS})
  if(ARG_UI)
    target_precompile_headers(${target} PRIVATE ${MIRANDOL_UI_PCH_HEADERS})
  else()
    target_precompile_headers(${target} PRIVATE ${MIRANDOL_PCH_HEADERS})
  endif()
endfunction()

# One static library per area: every .cpp, .h and .ui below the folder belongs to it, or below the
# named subfolders (FOLDERS) when one folder holds two libraries.
#   mirandol_area_library(NAME [UI] [FOLDERS DIR...] LINK TARGET...)
function(mirandol_area_library name)
  cmake_parse_arguments(ARG "UI" "" "LINK;FOLDERS" ${ARGN})
  set(roots ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDERS)
    list(TRANSFORM ARG_FOLDERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE roots)
  endif()
  set(patterns)
  foreach(root IN LISTS roots)
    list(APPEND patterns ${root}/*.cpp ${root}/*.h ${root}/*.ui ${root}/*.qrc)
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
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
  if(ARG_UI)
    mirandol_target_defaults(${name} UI)
  else()
    mirandol_target_defaults(${name})
  endif()
endfunction()

# One GoogleTest program per area; each test case becomes a CTest test so they run in parallel.
#   mirandol_area_test(NAME [UI] [DATABASE] LINK TARGET...)   UI: the widget headers precompiled
function(mirandol_area_test name)
  cmake_parse_arguments(ARG "UI;DATABASE" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} mirandol_testsupport GTest::gtest GTest::gmock)
  if(ARG_UI)
    mirandol_target_defaults(${name} UI)
  else()
    mirandol_target_defaults(${name})
  endif()
  set(props LABELS ${name})
  if(ARG_DATABASE)
    list(APPEND props FIXTURES_REQUIRED mirandol_pgserver)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${props})
endfunction()
