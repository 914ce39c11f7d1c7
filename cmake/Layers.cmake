# How the build keeps the layers apart (the order itself is written in scripts/check_layers.sh, which
# a test runs over every include):
#  - each module is a static library whose public headers, and only those, sit under an include root
#    of its own in the build tree, so a target reaches the headers of the modules it links and never
#    an internal/ one nor a module above it;
#  - the platform libraries' headers live in the system include folder, where linking cannot hide
#    them, so a module that must not use one gets a first include folder (cmake/forbid/) whose stub
#    of that header stops the compile with a message.

# The .cpp and .c files of the given folders (not of their internal/ folders: qm_module adds those).
function(qm_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Links the public headers of FOLDER (its own *.h, not internal/) into an include root for TARGET,
# under each PREFIX given ("engine/scene/" keeps #include "engine/scene/Node.h"; "" gives
# #include "Node.h").
function(qm_public_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(REMOVE_RECURSE ${root})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(prefix ${ARGN})
    file(MAKE_DIRECTORY ${root}/${prefix})
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${prefix}${name} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# qm_module(TARGET FOLDER [FLAT] [FORBID sdl gl web ...]): a static library of FOLDER and its
# internal/ folder, with FOLDER's public headers as its include root, reached as "FOLDER/Name.h" and,
# when FLAT, also as "Name.h".
function(qm_module target folder)
  cmake_parse_arguments(M "FLAT" "" "FORBID" ${ARGN})
  set(prefixes "${folder}/")
  if(M_FLAT)
    list(APPEND prefixes "/")
  endif()
  qm_sources(src ${folder} ${folder}/internal)
  add_library(${target} STATIC ${src} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  qm_public_headers(${target} ${folder} ${prefixes})
  qm_forbid(${target} ${M_FORBID})
endfunction()

# Puts the stubs of the named libraries (cmake/forbid/<name>/) first on TARGET's own include path.
function(qm_forbid target)
  foreach(name ${ARGN})
    target_include_directories(${target} BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/cmake/forbid/${name})
  endforeach()
endfunction()
