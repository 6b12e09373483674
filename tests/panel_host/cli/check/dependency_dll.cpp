// The DLL dependent_module.cpp imports from, left where no search finds it.
// Owns no state.
extern "C" __declspec(dllexport) int DependencyValue() { return 1; }
