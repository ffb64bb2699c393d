// Loaded by the module tests by its ".dll" name.
extern "C" __attribute__((visibility("default"))) int Compression_Name(char* name, int size) {
  const char text[] = "Test module";
  int i = 0;
  for (; i + 1 < size && text[i]; ++i) name[i] = text[i];
  if (size > 0) name[i] = '\0';
  return 7;
}
