// Classifies the text of \p{…} into a property and a value, so the generator
// can spell scripts in each flavour's own way.

// Long Script values of Unicode 16.0, Common and Inherited included, Unknown
// and Kawi left out.
const SCRIPT_NAMES = `Adlam Ahom Anatolian_Hieroglyphs Arabic Armenian Avestan Balinese Bamum Bassa_Vah Batak Bengali
Bhaiksuki Bopomofo Brahmi Braille Buginese Buhid Canadian_Aboriginal Carian Caucasian_Albanian Chakma Cham Cherokee
Chorasmian Common Coptic Cuneiform Cypriot Cypro_Minoan Cyrillic Deseret Devanagari Dives_Akuru Dogra Duployan
Egyptian_Hieroglyphs Elbasan Elymaic Ethiopic Garay Georgian Glagolitic Gothic Grantha Greek Gujarati Gunjala_Gondi
Gurmukhi Gurung_Khema Han Hangul Hanifi_Rohingya Hanunoo Hatran Hebrew Hiragana Imperial_Aramaic Inherited
Inscriptional_Pahlavi Inscriptional_Parthian Javanese Kaithi Kannada Katakana Kayah_Li Kharoshthi Khitan_Small_Script
Khmer Khojki Khudawadi Kirat_Rai Lao Latin Lepcha Limbu Linear_A Linear_B Lisu Lycian Lydian Mahajani Makasar Malayalam
Mandaic Manichaean Marchen Masaram_Gondi Medefaidrin Meetei_Mayek Mende_Kikakui Meroitic_Cursive Meroitic_Hieroglyphs
Miao Modi Mongolian Mro Multani Myanmar Nabataean Nag_Mundari Nandinagari New_Tai_Lue Newa Nko Nushu
Nyiakeng_Puachue_Hmong Ogham Ol_Chiki Ol_Onal Old_Hungarian Old_Italic Old_North_Arabian Old_Permic Old_Persian
Old_Sogdian Old_South_Arabian Old_Turkic Old_Uyghur Oriya Osage Osmanya Pahawh_Hmong Palmyrene Pau_Cin_Hau Phags_Pa
Phoenician Psalter_Pahlavi Rejang Runic Samaritan Saurashtra Sharada Shavian Siddham SignWriting Sinhala Sogdian
Sora_Sompeng Soyombo Sundanese Sunuwar Syloti_Nagri Syriac Tagalog Tagbanwa Tai_Le Tai_Tham Tai_Viet Takri Tamil Tangsa
Tangut Telugu Thaana Thai Tibetan Tifinagh Tirhuta Todhri Toto Tulu_Tigalari Ugaritic Vai Vithkuqi Wancho Warang_Citi
Yezidi Yi Zanabazar_Square`;

export const KNOWN_SCRIPTS: ReadonlySet<string> = new Set(SCRIPT_NAMES.split(/\s+/));

export const GENERAL_CATEGORIES: ReadonlySet<string> = new Set(
  'L Lu Ll Lt Lm Lo M Mn Mc Me N Nd Nl No P Pc Pd Ps Pe Pi Pf Po S Sm Sc Sk So Z Zs Zl Zp C Cc Cf Cs Co Cn'.split(' '),
);

const PROPERTY_ALIASES: Record<string, string> = {
  sc: 'Script', script: 'Script', SC: 'Script', Script: 'Script',
  gc: 'General_Category', general_category: 'General_Category', GC: 'General_Category', General_Category: 'General_Category',
  scx: 'Script_Extensions', script_extensions: 'Script_Extensions', SCX: 'Script_Extensions', Script_Extensions: 'Script_Extensions',
  blk: 'Block', block: 'Block', BLK: 'Block', Block: 'Block',
};

export function classifyUnicodeProperty(text: string): { property: string | null; value: string | null } {
  const eq = text.indexOf('=');
  if (eq >= 0) {
    const prop = text.slice(0, eq);
    return { property: Object.prototype.hasOwnProperty.call(PROPERTY_ALIASES, prop) ? PROPERTY_ALIASES[prop] : prop, value: text.slice(eq + 1) };
  }
  if (text.startsWith('Is') && text.length > 2 && KNOWN_SCRIPTS.has(text.slice(2))) return { property: 'Script', value: text.slice(2) };
  if (GENERAL_CATEGORIES.has(text)) return { property: 'General_Category', value: text };
  if (KNOWN_SCRIPTS.has(text)) return { property: 'Script', value: text };
  return { property: null, value: null };
}
