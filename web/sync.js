// `syncUi()` brings the bars, the title and the tab strip up to date. Its body lives in the shell,
// which imports nearly every module; every other module reaches it through here.

let impl = () => {};

function syncUi(...args) {
  impl(...args);
}

function setSyncUi(fn) {
  impl = fn;
}

export { syncUi, setSyncUi };
