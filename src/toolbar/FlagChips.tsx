// One toggle per flag letter the current flavour offers.
import { lookupMessage as t } from '../i18n/catalog';
import { describeFlag, FLAVOR_FLAGS, isFlavorId } from '../model/flavors';
import { useInterfaceStore } from '../state/store';

const lookup = (key: string): string => t(key);

export function FlagChips() {
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  const flags = useInterfaceStore((s) => s.regex.flags);
  const toggleFlag = useInterfaceStore((s) => s.toggleFlag);
  const entries = isFlavorId(flavor) ? FLAVOR_FLAGS[flavor] : [];
  if (entries.length === 0) return null;

  return (
    <div className="flag-chips" role="group" aria-label={t('ui.flag.groupAria')}>
      {entries.map(([letter, description]) => {
        const text = describeFlag(description, lookup);
        const on = flags.includes(letter);
        return (
          <button
            key={letter}
            type="button"
            className={`flag-chip${on ? ' flag-chip-on' : ''}`}
            title={text}
            aria-label={t('ui.flag.toggleAria', { letter, description: text })}
            aria-pressed={on}
            onClick={() => toggleFlag(letter)}
          >
            {letter}
          </button>
        );
      })}
    </div>
  );
}
