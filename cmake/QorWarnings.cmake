# Compiler warnings. Beyond -Wall -Wextra, the set holds warnings that point at real faults and that the tree
# meets: a base class deleted through a pointer without a virtual destructor, an overload hiding a virtual, a cast
# dropping const, a format string from outside, a switch case falling through unmarked, an overriding function
# not marked so (a later signature change would silently stop overriding), a macro misspelt in #if, a local
# hiding another local; with gcc also repeated conditions and branches and suspicious logical operators; with clang
# loops whose variable is never changed. Warnings such as -Wshadow of members, -Wconversion or -Wuseless-cast are
# left out: they flag idioms the code uses on purpose far more often than mistakes.
set(QOR_WARNINGS -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Wformat-security
  -Wimplicit-fallthrough -Wsuggest-override -Wundef)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QOR_WARNINGS -Wshadow=local -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND QOR_WARNINGS -Wshadow -Wloop-analysis)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${QOR_WARNINGS}>" "$<$<COMPILE_LANGUAGE:C>:-Wall;-Wextra>")
if(QOR_WERROR)
  add_compile_options(-Werror)
endif()
