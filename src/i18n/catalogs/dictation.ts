// Texts of the dictation section of the settings overlay, per language.
// One row per key: English, Dutch, French, German.
type Row = [string, string, string, string];

const rows: Record<string, Row> = {
  'ui.settings.dictation.title': ['Dictation', 'Dicteren', 'Dictée', 'Diktat'],
  'ui.settings.dictation.desc': [
    'Speak your request to the AI assistant with the microphone button.',
    'Spreek je vraag aan de AI-assistent in met de microfoonknop.',
    'Dictez votre demande à l’assistant IA avec le bouton du micro.',
    'Sprechen Sie Ihre Anfrage an den KI-Assistenten über die Mikrofontaste ein.',
  ],
  'ui.settings.dictation.autoDetect': ['Detect Language', 'Taal herkennen', 'Détecter la langue', 'Sprache erkennen'],
  'ui.settings.dictation.autoDetectHint': [
    'Let the speech model work out which language you speak. Turn off to fix one.',
    'Laat het spraakmodel bepalen welke taal je spreekt. Zet uit om er een vast te kiezen.',
    'Laissez le modèle vocal reconnaître la langue parlée. Désactivez pour en fixer une.',
    'Das Sprachmodell erkennt die gesprochene Sprache selbst. Ausschalten, um eine festzulegen.',
  ],
  'ui.settings.dictation.autoDetectAria': [
    'Detect dictation language automatically',
    'Dicteertaal automatisch herkennen',
    'Détecter automatiquement la langue de dictée',
    'Diktatsprache automatisch erkennen',
  ],
  'ui.settings.dictation.language': ['Spoken Language', 'Gesproken taal', 'Langue parlée', 'Gesprochene Sprache'],
  'ui.settings.dictation.languageHint': [
    'The language the speech model should expect.',
    'De taal die het spraakmodel moet verwachten.',
    'La langue que le modèle vocal doit attendre.',
    'Die Sprache, die das Sprachmodell erwarten soll.',
  ],
  'ui.settings.dictation.languageAria': ['Dictation language', 'Dicteertaal', 'Langue de dictée', 'Diktatsprache'],
};

function column(i: number): Record<string, string> {
  return Object.fromEntries(Object.entries(rows).map(([key, texts]) => [key, texts[i]]));
}

export const dictationEn = column(0);
export const dictationNl = column(1);
export const dictationFr = column(2);
export const dictationDe = column(3);
