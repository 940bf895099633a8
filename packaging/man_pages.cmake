# Man pages: each page is installed by one call, written by hand or made by
# help2man from a program's --help (its extra sections in a .h2m include file),
# and compressed at build time.
#
#   korvalix_install_man_page(<file.N> [AFTER <target that writes it>])
#   korvalix_man_page_from_help(<target> "<one-line description>" [INCLUDE <file.h2m>])

# Installed compressed, as Debian's policy has it: "gzip -9n" (no name, no
# time stamp, so the same page gives the same bytes).
find_program(KORVALIX_GZIP gzip REQUIRED)

function(korvalix_install_man_page page)
  cmake_parse_arguments(MAN "" "AFTER" "" ${ARGN})
  get_filename_component(name ${page} NAME)
  get_filename_component(extension ${page} LAST_EXT)
  string(SUBSTRING ${extension} 1 1 section)
  set(compressed ${CMAKE_BINARY_DIR}/man/gz/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/gz
    COMMAND ${CMAKE_COMMAND} -E copy ${page} ${CMAKE_BINARY_DIR}/man/gz/${name}
    COMMAND ${KORVALIX_GZIP} -9nf ${CMAKE_BINARY_DIR}/man/gz/${name}
    DEPENDS ${page}
    COMMENT "Compressing the man page ${name}"
    VERBATIM)
  add_custom_target(${name}_gz ALL DEPENDS ${compressed})
  if(MAN_AFTER)
    add_dependencies(${name}_gz ${MAN_AFTER})
  endif()
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

function(korvalix_man_page_from_help target description)
  cmake_parse_arguments(PAGE "" "INCLUDE" "" ${ARGN})
  find_program(KORVALIX_HELP2MAN help2man REQUIRED)
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
  set(include_args)
  set(include_deps)
  if(PAGE_INCLUDE)
    set(include_args --include ${PAGE_INCLUDE})
    set(include_deps ${PAGE_INCLUDE})
  endif()
  # Run by its bare name so the usage line names the command, not the build path.
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${target}>:$ENV{PATH}" QT_QPA_PLATFORM=offscreen
            ASAN_OPTIONS=detect_leaks=0 ${KORVALIX_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
            --name=${description} ${include_args} --output=${page} $<TARGET_FILE_NAME:${target}>
    DEPENDS ${target} ${include_deps}
    COMMENT "Writing the man page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page})
  korvalix_install_man_page(${page} AFTER ${target}_man_page)
endfunction()
