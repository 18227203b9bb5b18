// The window size that the program's entry owns, for test programs that link the program's core
// without its entry.
int win_width = 1280, win_height = 720;
