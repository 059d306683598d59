// Texts that read in English in every language: the names of regex
// constructs and diagram elements, which users look up by their English
// names in documentation and in other tools. The overlay is picked from the
// English catalog by key, so a label has one text and one home.
import { en } from './en';

const ENGLISH_KEYS: readonly RegExp[] = [
  // construct names
  /^construct\..+\.label$/,
  // the captions drawn on the diagram (not the description panel's controls)
  /^canvas\.(?!description\.|breakdown\.)/,
  // element names in the palette and in the inspector's type picker
  /^ui\.palette\.(?!category)[\w.]+\.label$/,
  /^ui\.inspector\.type\.opt\./,
  // the element names of the describer's small families
  /^(character|group|choice|subroutine|backref|conditional|class|quantifier|unicodeProperty|esc)(\.[\w]+)*\.label$/,
];

export const englishOverlay: Record<string, string> = Object.fromEntries(
  Object.entries(en).filter(([key]) => ENGLISH_KEYS.some((rule) => rule.test(key))),
);
