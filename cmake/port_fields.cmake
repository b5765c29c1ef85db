# kiv_port_fields(<header> <max>): writes the header with kiv::state::detail::tieFields<N>(p),
# the N fields of an aggregate as a tuple of references, for N = 0 .. max. A structured
# binding names a fixed number of fields, so each N gets its own line; the port slot
# (platform/state/port.h) folds over the tuple. Rewritten only when its text changes.
function(kiv_port_fields header max)
  set(_text "// Written by cmake/port_fields.cmake; the fields of an aggregate as references.\n")
  string(APPEND _text "#pragma once\n\n#include <cstddef>\n#include <tuple>\n\n")
  string(APPEND _text "namespace kiv::state::detail {\n\n")
  string(APPEND _text "inline constexpr std::size_t maxTiedFields = ${max};\n\n")
  string(APPEND _text "template <std::size_t N, class P>\nauto tieFields(P& p)\n{\n")
  string(APPEND _text "    if constexpr (N == 0) {\n        (void)p;\n        return std::tuple<>{};\n    }\n")
  set(_names)
  foreach(n RANGE 1 ${max})
    list(APPEND _names "f${n}")
    list(JOIN _names ", " _list)
    string(APPEND _text "    else if constexpr (N == ${n}) {\n        auto& [${_list}] = p;\n"
                        "        return std::tie(${_list});\n    }\n")
  endforeach()
  string(APPEND _text "}\n\n} // namespace kiv::state::detail\n")
  file(GENERATE OUTPUT ${header} CONTENT "${_text}")
endfunction()
