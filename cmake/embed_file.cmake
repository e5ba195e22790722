# Writes a C++ source that holds a file's bytes as an array:
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=kName -DHEADER=window/x.h
#         -P embed_file.cmake
# defines kazmap::host::kName[] and kNameSize, which HEADER declares. A
# missing INPUT gives no bytes.
set(hex "")
if(INPUT AND EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
     "// Made by cmake/embed_file.cmake from ${INPUT}.\n"
     "#include \"${HEADER}\"\n\n"
     "namespace kazmap::host {\n"
     "const unsigned char ${NAME}[] = {\n${bytes}0};\n"
     "const std::size_t ${NAME}Size = sizeof(${NAME}) - 1;\n"
     "}  // namespace kazmap::host\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
