// A program that links one headless encoder library whole, so that its dynamic section shows every shared
// library that the library's link interface brings in.
int main() { return 0; }
