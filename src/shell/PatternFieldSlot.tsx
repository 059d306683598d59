// Stand-in for the pattern row until the pattern model arrives: the same
// element names the menu actions and shortcuts look for (`regex-textarea`,
// `data-copy-regex`), holding only local text.
import { useState } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { ChevronDownIcon, CopyIcon, PasteIcon } from './icons';

export function PatternFieldSlot() {
  const [text, setText] = useState('');

  async function paste() {
    try {
      const clip = (await navigator.clipboard.readText()).trim();
      if (clip) setText(clip);
    } catch {
      // Clipboard refused: nothing to paste.
    }
  }

  async function copy() {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // Clipboard refused: the field still holds the text.
    }
  }

  return (
    <div className="regex-display">
      <span className="flavor-chip" aria-label={t('ui.flavor.aria')} title="JavaScript">
        JS
        <ChevronDownIcon />
      </span>
      <span className="regex-slash" aria-hidden="true">/</span>
      <textarea
        id="regex-input"
        className="regex-textarea"
        rows={1}
        value={text}
        placeholder={t('ui.input.placeholder')}
        aria-label={t('ui.input.aria')}
        spellCheck={false}
        autoCorrect="off"
        autoCapitalize="off"
        onChange={(e) => setText(e.target.value.replace(/\n/g, ''))}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !e.shiftKey) {
            e.preventDefault();
            e.currentTarget.blur();
          }
        }}
      />
      <span className="regex-slash" aria-hidden="true">/</span>
      <span className="flag-chips" aria-hidden="true">
        <span className="flag-chip flag-chip-on">g</span>
      </span>
      <div className="regex-actions">
        <button type="button" className="btn btn-icon" title={t('ui.input.pasteTitle')} onClick={paste}>
          <PasteIcon />
          <span className="btn-label">{t('ui.input.paste')}</span>
        </button>
        <button type="button" className="btn btn-icon" data-copy-regex onClick={copy}>
          <CopyIcon />
          <span className="btn-label">{t('ui.input.copy')}</span>
        </button>
      </div>
    </div>
  );
}
