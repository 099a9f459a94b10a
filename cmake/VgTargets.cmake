# Compile settings shared by every engine target, and the helpers that make the layer libraries.

add_library(vg_options INTERFACE)
target_include_directories(vg_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(vg_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  # Replays must match across builds: no contraction or fast math.
  -ffp-contract=off -fno-fast-math)
if(VG_WERROR)
  target_compile_options(vg_options INTERFACE -Werror)
endif()
# Engine text is Shift-JIS (CP932) bytes; sources are UTF-8. The folders holding the project's C++
# sources (the literals every build must hold as CP932).
set(VG_SOURCE_FOLDERS adv app bench core frontend fuzz media platform scriptapi shooting tests tools)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vg_options INTERFACE -finput-charset=UTF-8 -fexec-charset=CP932)
  target_compile_definitions(vg_options INTERFACE VG_EXEC_CHARSET_CP932=1)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang has no -fexec-charset for CP932: it compiles copies of the sources whose literals hold
  # non-ASCII text, those literals written in CP932 as octal escapes by tools/exec-charset.py, read
  # in place of the sources through a file-system overlay that keeps the sources' own names. The
  # copies are remade before anything compiles whenever a source changes; a test compares every
  # such literal's bytes with gcc's (exec_charset_literals).
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(VG_CP932_DIR ${CMAKE_BINARY_DIR}/cp932)
  set(VG_CP932_OVERLAY ${VG_CP932_DIR}/overlay.yaml)
  set(globs)
  foreach(folder ${VG_SOURCE_FOLDERS})
    list(APPEND globs ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  endforeach()
  file(GLOB_RECURSE vg_all_sources CONFIGURE_DEPENDS ${globs})
  add_custom_command(
    OUTPUT ${VG_CP932_DIR}/stamp
    BYPRODUCTS ${VG_CP932_OVERLAY}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/exec-charset.py overlay ${PROJECT_SOURCE_DIR}
            ${VG_CP932_DIR} ${VG_CP932_OVERLAY} ${VG_SOURCE_FOLDERS}
    COMMAND ${CMAKE_COMMAND} -E touch ${VG_CP932_DIR}/stamp
    DEPENDS ${vg_all_sources} ${PROJECT_SOURCE_DIR}/tools/exec-charset.py
    COMMENT "Writing the CP932 literals of the sources for clang" VERBATIM)
  add_custom_target(vg_exec_charset DEPENDS ${VG_CP932_DIR}/stamp)
  add_dependencies(vg_options vg_exec_charset)
  target_compile_options(vg_options INTERFACE -ivfsoverlay ${VG_CP932_OVERLAY})
  target_compile_definitions(vg_options INTERFACE VG_EXEC_CHARSET_CP932=1)
endif()
# Programs name only the shared libraries they call directly. Debian's compiler asks this of the
# linker itself, but not when sanitizing; the libraries the engine opens when a feature first needs
# them must stay unnamed in every build.
target_link_options(vg_options INTERFACE -Wl,--as-needed)
# Every program carries the whole engine: its line tables are stored compressed (a test program
# about half the size on disk, linked a little faster); debuggers and the sanitizers' stack traces
# read them as they are.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" VG_HAS_COMPRESSED_DEBUG)
if(VG_HAS_COMPRESSED_DEBUG)
  target_link_options(vg_options INTERFACE -Wl,--compress-debug-sections=zlib)
endif()
# The test programs' own code (vg_test_code) compiles without the sanitizers' instrumentation: a
# condition on the compiled target, as an option of the test target itself would come before these
# and be overridden by them.
set(vg_instrumented "$<NOT:$<BOOL:$<TARGET_PROPERTY:VG_TEST_CODE>>>")
if(VG_SANITIZE)
  target_compile_options(vg_options INTERFACE "$<${vg_instrumented}:-fsanitize=address,undefined>"
                         -fno-omit-frame-pointer "$<${vg_instrumented}:-fno-sanitize-recover=undefined>")
  # Position-dependent programs: an instrumented program's dynamic relocations (a quarter of its
  # size) go, and the sanitizer build is never shipped.
  target_link_options(vg_options INTERFACE -fsanitize=address,undefined -no-pie)
  target_compile_definitions(vg_options INTERFACE VG_SANITIZE=1)
endif()
if(VG_TSAN)
  target_compile_options(vg_options INTERFACE -fsanitize=thread)
  target_link_options(vg_options INTERFACE -fsanitize=thread)
  target_compile_definitions(vg_options INTERFACE VG_TSAN=1)
endif()
if(VG_SYSTEM_MALLOC OR VG_SANITIZE OR VG_TSAN)
  target_compile_definitions(vg_options INTERFACE VG_SYSTEM_MALLOC=1)
endif()
if(VG_LIBFUZZER)
  # Hot code the fuzzers do not steer by goes without coverage (fuzz/coverage-ignore.txt says why).
  target_compile_options(vg_options INTERFACE "$<${vg_instrumented}:-fsanitize=fuzzer-no-link,address,undefined>"
                         "$<${vg_instrumented}:-fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt>")
  target_link_options(vg_options INTERFACE -fsanitize=address,undefined)
endif()

# ON: each engine library compiles its sources in unity groups of up to 16 (one translation unit
# per group), about half the compile time; the test command turns it on. A developer build keeps
# it off, so one edited file rebuilds alone. Files are grouped so that no two sharing a file-level
# name meet (tools/check-unity-names.py), and regrouped whenever a source changes.
option(VG_UNITY_ENGINE "Compile each engine library's sources in unity groups" OFF)
if(VG_UNITY_ENGINE)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
endif()

# vg_unity_groups(<target> <sources-var>): orders <sources-var> by unity group and tags each source.
function(vg_unity_groups target sources_var)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check-unity-names.py groups 16 ${${sources_var}}
    OUTPUT_VARIABLE lines RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "unity groups of ${target} failed")
  endif()
  string(REPLACE "\n" ";" lines "${lines}")
  set(ordered)
  foreach(line ${lines})
    if(line MATCHES "^([0-9]+) (.+)$")
      set_source_files_properties(${CMAKE_MATCH_2} PROPERTIES UNITY_GROUP ${target}_${CMAKE_MATCH_1})
      list(APPEND ordered ${CMAKE_MATCH_2})
    endif()
  endforeach()
  # Sources in no group compile alone.
  set(alone ${${sources_var}})
  list(REMOVE_ITEM alone ${ordered})
  # An edit can add a shared name: configure again to regroup.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${${sources_var}}
    ${PROJECT_SOURCE_DIR}/tools/check-unity-names.py)
  set(${sources_var} ${ordered} ${alone} PARENT_SCOPE)
endfunction()

# vg_layer_library(<target> <folder> [DEPS ...]): one static library made of every .cpp under <folder>.
function(vg_layer_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    list(SORT sources)
    if(VG_UNITY_ENGINE)
      vg_unity_groups(${target} sources)
    endif()
    add_library(${target} STATIC ${sources})
    if(VG_UNITY_ENGINE)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    endif()
    target_link_libraries(${target} PUBLIC vg_options ${ARG_DEPS})
    if(VG_SANITIZE)
      # The sanitizer build's engine at -O1: its tests run several times faster than at -O0, and
      # the reports keep their stacks (frame pointers are kept).
      target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O1>)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE vg_options ${ARG_DEPS})
  endif()
endfunction()

# Layer libraries register themselves here, lowest layer first; tests and the game link them all.
define_property(GLOBAL PROPERTY VG_LAYER_LIBS BRIEF_DOCS "engine layer libraries" FULL_DOCS "lowest first")
function(vg_register_layer target)
  set_property(GLOBAL APPEND PROPERTY VG_LAYER_LIBS ${target})
endfunction()
function(vg_engine_libs out)
  get_property(libs GLOBAL PROPERTY VG_LAYER_LIBS)
  list(REVERSE libs)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# vg_layer_seams(<target> <symbol>): every program linking <target> keeps the object that
# defines <symbol>, so that object's static initialiser fills the application's seams.
function(vg_layer_seams target symbol)
  target_link_options(${target} INTERFACE "LINKER:--undefined=${symbol}")
endfunction()

# vg_test_code(<target>): the test and fuzz programs' own sources compile at -O1 in optimised
# builds. The engine libraries they link keep the build's level; the test code, mostly
# GoogleTest's macros, builds in about half the time and runs nearly as fast.
#
# In the sanitizer build the test code itself is not instrumented (the programs still link the
# sanitizers' run-time, and the engine code they call is checked): it compiles in half the time,
# and what the sanitizers are there to find is the engine's.
function(vg_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
  set_target_properties(${target} PROPERTIES VG_TEST_CODE ON)
endfunction()
