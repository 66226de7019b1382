# cmake -DOUTPUT=<file> -DFILES=<file;file;...> -P ConcatFiles.cmake: writes the files one after the other,
# replacing the output only once it is whole.
set(text "")
foreach(part IN LISTS FILES)
    file(READ "${part}" content)
    string(APPEND text "${content}\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
