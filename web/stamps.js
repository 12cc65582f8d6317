// Signature pictures and stamps. Not built yet.

function openSigDialog() {}

function openStampDialog() {}

export { openSigDialog, openStampDialog };
