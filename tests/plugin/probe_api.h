/*
 * Function table a test plugin returns: its entry-call count.
 */
#pragma once

struct ProbeApi {
  int (*entry_calls)();
};
