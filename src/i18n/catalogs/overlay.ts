// Texts that read in English in every language: the names of regex
// constructs and diagram elements, which users look up by their English
// names. Areas that show such labels add their keys here; each language's
// catalog is laid under this one.
export const englishOverlay: Record<string, string> = {};
