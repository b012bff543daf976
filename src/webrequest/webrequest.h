// Remote documents over HTTP and HTTPS, each distinct URL fetched at most once per run and
// kind.
//
// - Get (request.h): one GET; any thread. Logs the request, counts it on the progress
//   display, follows up to 10 redirects over http and https only, verifies certificates.
// - GetJSON (get_json.h): a decoded JSON document, kept in the run's Cache (cache.h) by URL
//   text; main thread only (collections while the tree is read, fnRequest while pages
//   render).
// - GetImage (image.h): a decoded image, kept in the run's Cache under a lock; image jobs on
//   worker threads.
//
// Response bodies and decoded documents are capped (limits.h, from config.yml).
//
// Failures are returned as values carrying the message the caller logs before it ends the
// run (JSON) or decides what to do (images).
#pragma once

#include "webrequest/cache.h"
#include "webrequest/get_json.h"
#include "webrequest/image.h"
#include "webrequest/limits.h"
#include "webrequest/request.h"
