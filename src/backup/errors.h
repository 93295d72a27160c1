#pragma once

// The sentinel errors of the backup client, compared by identity, and the
// mapping of a failed cluster call onto one of them.

#include "util/error.h"

namespace tarvex::backup {

const util::Error& ErrAlreadyExists();    // "name already exists"
const util::Error& ErrNotFound();         // "resource not found"
const util::Error& ErrConnection();       // "error connecting to the cluster"
const util::Error& ErrOperation();        // "unable to perform the operation"
const util::Error& ErrResourceDeleted();  // "resource delete"
// Velero gave no download address in the time allowed; the text of an error
// that wraps it says what to check, so it is not mapped.
const util::Error& ErrDownloadNotAnswered();
// A wait that ended before Velero finished; the resource goes on in the
// cluster. Each is at the root of the wait's error.
const util::Error& ErrWaitTimedOut();     // "timed out"
const util::Error& ErrWaitInterrupted();  // "interrupted"
const util::Error& ErrWaitRefused();      // "permission denied": a 401 or 403 on the list or watch

// One of the first four sentinels, chosen from the error's text: "already
// exists", then "not found" or "could not find", then "connection", else the
// operation sentinel. The cause is not carried on.
const util::Error& matchCustomError(const util::Error& err);

}  // namespace tarvex::backup
