# Strict warnings for every target of ours; call virelo_warnings(target).
function(virelo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wpedantic
    # Designated initializers leave members at their defaults on purpose.
    -Wno-missing-field-initializers)
endfunction()
