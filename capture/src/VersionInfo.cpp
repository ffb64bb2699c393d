// The plug-in's version facts. A shared library has no version resource: they are kept as text in a
// section of their own, one "Name=value" string each, shown by `readelf -p .qdversion micgrab.so` (and by
// `strings`).
namespace micgrab {

[[gnu::used, gnu::section(".qdversion")]] constexpr char kVersionFacts[] =
    "FileVersion=2.1.0.0\0"
    "ProductVersion=2.1.0.0\0"
    "FileDescription=Recording Support for Quendel(tm) Encoder\0"
    "InternalName=micgrab\0"
    "OriginalFilename=micgrab.dll";

} // namespace micgrab
