// The invoice-to-credit-note command. Not built yet.

async function invoiceToCn() {}

export { invoiceToCn };
