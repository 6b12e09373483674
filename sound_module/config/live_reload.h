// Live reload, for building an aircraft: with "LiveReload" on, an edit of the
// configuration file or of one of its WAV files is loaded again in flight.
#pragma once

// After a load: watches the configuration file and every WAV file the new
// table names, each as it is now. Watches nothing while "LiveReload" is off.
void WatchConfigFiles();
// Once a tick, after the sounds: this tick's share of the checks, and the
// reloads that an edit which has stood still calls for.
void CheckWatchedFiles();
void ForgetWatchedFiles();  // before the table goes
