// The compact flavour picker before the pattern field: a button naming the
// current flavour that opens a list of all 21. The list keeps a highlight
// that the arrow keys and the pointer move; the focus stays on the list box
// itself and the highlighted option is named through aria-activedescendant.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { FLAVOR_INFO, FLAVOR_ORDER, flavorInfo } from '../model/flavors';
import { ChevronDownIcon } from '../shell/icons';
import { useInterfaceStore } from '../state/store';

export function FlavorPicker() {
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  const setFlavor = useInterfaceStore((s) => s.setFlavor);
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const root = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const info = flavorInfo(flavor);

  function openList() {
    setHighlight(Math.max(0, FLAVOR_ORDER.indexOf(flavor as (typeof FLAVOR_ORDER)[number])));
    setOpen(true);
  }

  function close(refocus: boolean) {
    setOpen(false);
    if (refocus) button.current?.focus();
  }

  function choose(index: number) {
    setFlavor(FLAVOR_ORDER[index]);
    close(true);
  }

  useEffect(() => {
    if (!open) return;
    list.current?.focus();
    list.current?.querySelector<HTMLElement>('[aria-selected="true"]')?.scrollIntoView?.({ block: 'nearest' });
    const onPress = (event: MouseEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  useEffect(() => {
    if (open) list.current?.querySelector<HTMLElement>(`#flavor-option-${FLAVOR_ORDER[highlight]}`)?.scrollIntoView?.({ block: 'nearest' });
  }, [open, highlight]);

  function onButtonKey(event: KeyboardEvent<HTMLButtonElement>) {
    if (event.key === 'ArrowDown' || event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      openList();
    }
  }

  function onListKey(event: KeyboardEvent<HTMLUListElement>) {
    const last = FLAVOR_ORDER.length - 1;
    const moves: Record<string, () => number> = {
      ArrowDown: () => (highlight === last ? 0 : highlight + 1),
      ArrowUp: () => (highlight === 0 ? last : highlight - 1),
      Home: () => 0,
      End: () => last,
    };
    if (moves[event.key]) {
      event.preventDefault();
      setHighlight(moves[event.key]());
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      choose(highlight);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close(true);
    } else if (event.key === 'Tab') {
      setOpen(false);
    }
  }

  return (
    <div className="flavor-picker" ref={root}>
      <button
        ref={button}
        type="button"
        className="flavor-chip"
        title={t('ui.flavor.currentTitle', { label: info?.fullLabel ?? flavor })}
        aria-label={t('ui.flavor.aria')}
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => (open ? close(false) : openList())}
        onKeyDown={onButtonKey}
      >
        <span className="flavor-chip-label">{info?.label ?? flavor}</span>
        <ChevronDownIcon />
      </button>
      {open && (
        <ul
          ref={list}
          className="flavor-list"
          role="listbox"
          tabIndex={-1}
          aria-label={t('ui.flavor.listAria')}
          aria-activedescendant={`flavor-option-${FLAVOR_ORDER[highlight]}`}
          onKeyDown={onListKey}
        >
          {FLAVOR_ORDER.map((id, i) => (
            <li
              key={id}
              id={`flavor-option-${id}`}
              role="option"
              aria-selected={id === flavor}
              className={`flavor-option${i === highlight ? ' flavor-option-active' : ''}`}
              onMouseEnter={() => setHighlight(i)}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => choose(i)}
            >
              <span className="flavor-option-label">{FLAVOR_INFO[id].fullLabel}</span>
              {id === flavor && <span className="flavor-option-check" aria-hidden="true">✓</span>}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
