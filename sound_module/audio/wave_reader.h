// cWaveReader: the reading state of one WAV file through the multimedia file
// I/O functions: format block, open file, "data" and "RIFF" chunk descriptors.
#pragma once

#include <windows.h>
#include <mmsystem.h>

struct cWaveReader {
    WAVEFORMATEX* format;  // followed by cbSize bytes; owned
    HMMIO file;
    MMCKINFO dataChunk;  // cksize doubles as the count of bytes not yet read
    MMCKINFO riffChunk;
};

HRESULT OpenWave(cWaveReader* reader, const wchar_t* fileName);
HRESULT ReadWaveFormat(HMMIO file, MMCKINFO* riffChunk, WAVEFORMATEX** format);
HRESULT ReadWaveData(cWaveReader* reader, UINT countBytes, BYTE* destination, UINT* bytesRead);
void RewindWave(cWaveReader* reader);
void CloseWave(cWaveReader* reader);
