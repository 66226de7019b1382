# cmake -DOUTPUT=<file> -DFIRST=<file> -DSECOND=<file> -P ConcatFiles.cmake: writes the two files one after
# the other, replacing the output only once it is whole.
file(READ "${FIRST}" first)
file(READ "${SECOND}" second)
file(WRITE "${OUTPUT}.tmp" "${first}\n${second}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
