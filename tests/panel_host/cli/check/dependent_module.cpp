// A module file that Windows will not load: it imports from a DLL of the
// tests' own (dependency_dll.cpp) that the build leaves in a folder of its
// own, where no search for it looks. Owns no state.
extern "C" __declspec(dllimport) int DependencyValue();

extern "C" __declspec(dllexport) int DependentValue() { return DependencyValue() + 1; }
