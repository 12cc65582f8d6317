// One queue for everything that replaces the document in `S`: opens, reloads, tab switches and
// closes run one after another, never interleaved at their waiting points. A task must not wait
// for another task of the same queue (it would wait for ever): inside one, call the unqueued steps.

/** A function that runs the tasks given to it one at a time, in order; each call answers its task's result. */
function makeQueue() {
  let tail = Promise.resolve();
  return (task) => {
    const run = tail.then(() => task());
    tail = run.catch(() => {});
    return run;
  };
}

const serial = makeQueue();

export { makeQueue, serial };
