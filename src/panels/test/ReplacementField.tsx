// The replacement as text in the flavour's syntax. Double-click or Enter
// makes it editable; what the user types is read back into blocks.
import { useRef, useState, type KeyboardEvent } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { parseReplacement } from '../../model/replacement';
import { useInterfaceStore } from '../../state/store';
import { numberNamedGroups, type GroupEntry } from './groups';

export function ReplacementField({ text, flavor, groups }: { text: string; flavor: string; groups: readonly GroupEntry[] }) {
  const [draft, setDraft] = useState<string | null>(null);
  // Escape removes the input; a blur that the removal may cause must not apply it.
  const cancelled = useRef(false);

  function apply() {
    if (cancelled.current) {
      cancelled.current = false;
      return;
    }
    if (draft !== null && draft !== '') {
      useInterfaceStore.getState().setReplaceBlocks(numberNamedGroups(parseReplacement(draft, flavor), groups));
    }
    setDraft(null);
  }

  function onInputKey(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === 'Enter') {
      event.preventDefault();
      apply();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      cancelled.current = true;
      setDraft(null);
    }
  }

  if (draft !== null) {
    return (
      <input
        className="replace-field replace-field-editing"
        value={draft}
        autoFocus
        spellCheck={false}
        title={t('ui.test.replaceFieldTitleEditable')}
        aria-label={t('ui.test.replaceFieldAriaEditable')}
        onChange={(e) => setDraft(e.target.value)}
        onKeyDown={onInputKey}
        onBlur={apply}
      />
    );
  }
  return (
    <div
      className="replace-field"
      tabIndex={0}
      role="button"
      title={t('ui.test.replaceFieldTitleGenerated')}
      onDoubleClick={() => {
        cancelled.current = false;
        setDraft(text);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          cancelled.current = false;
          setDraft(text);
        }
      }}
    >
      <code>{text}</code>
    </div>
  );
}
