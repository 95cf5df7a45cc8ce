# SPDX-License-Identifier: MIT
# Fails when a program carries start-up work that no run needs: the
# standard streams' construction (std::ios_base::Init, which every
# translation unit that includes <iostream> adds with libstdc++) or libgcc's
# CPU probe (__cpu_indicator_init, a dozen CPUID instructions at every
# start). Reads the symbol tables with NM; PROGRAMS is a list of paths.
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${NM} ${program} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} ${program} failed")
  endif()
  foreach(symbol _ZNSt8ios_base4InitC1Ev __cpu_indicator_init)
    string(REGEX MATCH "[ \t]${symbol}\n" found "${symbols}")
    if(found)
      message(FATAL_ERROR "${program} carries ${symbol} into its start-up")
    endif()
  endforeach()
endforeach()
