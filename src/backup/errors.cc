#include "backup/errors.h"

namespace tarvex::backup {

const util::Error& ErrAlreadyExists() {
  static const util::Error err = util::Error::New("name already exists");
  return err;
}
const util::Error& ErrNotFound() {
  static const util::Error err = util::Error::New("resource not found");
  return err;
}
const util::Error& ErrConnection() {
  static const util::Error err = util::Error::New("error connecting to the cluster");
  return err;
}
const util::Error& ErrOperation() {
  static const util::Error err = util::Error::New("unable to perform the operation");
  return err;
}
const util::Error& ErrResourceDeleted() {
  static const util::Error err = util::Error::New("resource delete");
  return err;
}

const util::Error& ErrDownloadNotAnswered() {
  static const util::Error err = util::Error::New("Velero did not answer the download request");
  return err;
}
const util::Error& ErrWaitTimedOut() {
  static const util::Error err = util::Error::New("timed out");
  return err;
}
const util::Error& ErrWaitInterrupted() {
  static const util::Error err = util::Error::New("interrupted");
  return err;
}
const util::Error& ErrWaitRefused() {
  static const util::Error err = util::Error::New("permission denied");
  return err;
}

const util::Error& matchCustomError(const util::Error& err) {
  const std::string text = err.Message();
  auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
  if (has("already exists")) return ErrAlreadyExists();
  if (has("not found") || has("could not find")) return ErrNotFound();
  if (has("connection")) return ErrConnection();
  return ErrOperation();
}

}  // namespace tarvex::backup
