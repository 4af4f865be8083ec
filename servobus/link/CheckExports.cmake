# Fails unless LIBRARY defines exactly the operations and the packet tap under PREFIX in its dynamic
# symbol table.
set(operations OpenPort ClosePort SetBaudrate SetTimeOutOffset Active TxPacket RxPacket
  ReadByteData WriteByteData ReadWordData WriteWordData ReadBlockData WriteBlockData
  WriteSyncData Ping Ping2 Reset SetPacketTap)
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" lines "${out}")
set(found)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  list(APPEND found ${name})
endforeach()
list(SORT found)
set(expected)
foreach(op IN LISTS operations)
  list(APPEND expected ${PREFIX}${op})
endforeach()
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
