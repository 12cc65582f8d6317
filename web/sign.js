// The signing workflow and the signature bar.
// Not built yet: documents are scanned for nothing and counted as unsigned.
import { S } from "./state.js";

/** Fills `S.signed`, `S.sigFields` and `S.sigList` for the bytes just loaded. */
async function sigScan(_bytes) {
  S.signed = false;
  S.sigFields = [];
  S.sigList = [];
}

export { sigScan };
