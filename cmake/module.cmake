# zelkora_include_root(TARGET FOLDER SCOPE): TARGET (and, for PUBLIC or INTERFACE, whoever links
# it) includes the headers of the repository folder FOLDER as "FOLDER/x.h", and nothing else of
# the repository. The include folder is a folder of the build tree that holds one symbolic link,
# FOLDER -> the source folder, so that a target sees only the headers of what it links.
function(zelkora_include_root target folder scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# zelkora_module(NAME [LIBS lib...]): a library made of every .cpp under the calling folder, whose
# headers are included by their path from the repository root ("engine/core/log.h").
function(zelkora_module name)
  cmake_parse_arguments(M "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  zelkora_include_root(${name} ${folder} PUBLIC)
  target_link_libraries(${name} PUBLIC ${M_LIBS})
endfunction()
