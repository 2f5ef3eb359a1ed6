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

function(mirandol_target_defaults target)
  target_compile_options(${target} PRIVATE ${MIRANDOL_WARNINGS})
  target_precompile_headers(${target} PRIVATE ${MIRANDOL_PCH_HEADERS})
endfunction()

# One static library per area: every .cpp, .h and .ui below the folder belongs to it.
function(mirandol_area_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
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
  mirandol_target_defaults(${name})
endfunction()

# One GoogleTest program per area; each test case becomes a CTest test so they run in parallel.
function(mirandol_area_test name)
  cmake_parse_arguments(ARG "DATABASE" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} mirandol_testsupport GTest::gtest GTest::gmock)
  mirandol_target_defaults(${name})
  set(props LABELS ${name})
  if(ARG_DATABASE)
    list(APPEND props FIXTURES_REQUIRED mirandol_pgserver)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${props})
endfunction()
