# SPDX-License-Identifier: MIT
# Fails when a program carries start-up work that no run needs: the
# standard streams' construction (std::ios_base::Init, which every
# translation unit that includes <iostream> adds with libstdc++) or libgcc's
# CPU probe (__cpu_indicator_init, a dozen CPUID instructions at every
# start); or when a library that only a run with options uses builds an
# object before main or registers one for exit (a static initializer, a
# __cxa_atexit call), which every run would pay. Reads the symbol tables
# with NM; PROGRAMS is a list of paths, ON_REQUEST a list of such
# libraries.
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

foreach(library IN LISTS ON_REQUEST)
  execute_process(COMMAND ${NM} -A ${library} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} ${library} failed")
  endif()
  string(REGEX MATCHALL "[^\n]*( [tT] _GLOBAL__sub_I_| U __cxa_atexit)[^\n]*" found "${symbols}")
  if(found)
    message(FATAL_ERROR "${library} does work at start-up or exit in every run: ${found}")
  endif()
endforeach()
