// The value editors of the inspector, one per node type. The canvas's inline
// editor shows the same editors. Every change goes through a store action.
import { lookupMessage as t } from '../../i18n/catalog';
import { parsePattern } from '../../model/parser';
import { makeUnicodeProperty, makeClass } from '../../model/nodes';
import { classifyUnicodeProperty } from '../../model/unicodeProperty';
import type {
  AnchorKind, BackReferenceNode, CharacterNode, ClassNode, ConditionalNode, GroupNode, LookaroundNode, PosixNode,
  RangeNode, RegexNode, UnicodePropertyNode,
} from '../../model/types';
import { openExternal } from '../../platform/plugins/shell';
import { useInterfaceStore } from '../../state/store';
import { NumberStepper, Row, ToggleSwitch, noAutocorrect } from './controls';

const store = () => useInterfaceStore.getState();
const META = /[.*+?^${}()|[\]\\]/g;

/** The literal as typed: escapes resolved for showing, metacharacters escaped for storing. */
export const showLiteral = (value: string) => value.replace(/\\([\s\S])/g, '$1');
export const storeLiteral = (typed: string) => typed.replace(META, '\\$&');

const ANCHOR_OFFERS: Record<AnchorKind, readonly string[] | undefined> = {
  start: undefined, end: undefined, wordBoundary: undefined, nonWordBoundary: undefined,
  startOfString: ['python', 'ruby', 'perl', 'php', 'java', 'csharp'],
  endOfString: ['python', 'ruby', 'perl', 'php', 'java', 'csharp'],
  endOfStringOnly: ['ruby', 'perl', 'php', 'java', 'csharp'],
  matchStart: ['python', 'ruby', 'perl', 'php', 'java', 'csharp', 'rust'],
  matchReset: ['perl', 'php', 'java'],
};

export function anchorKindsFor(flavor: string): AnchorKind[] {
  return (Object.keys(ANCHOR_OFFERS) as AnchorKind[]).filter((k) => !ANCHOR_OFFERS[k] || ANCHOR_OFFERS[k]!.includes(flavor));
}

const CATEGORIES: [string, string][] = [
  ['L', 'Letter'], ['N', 'Number'], ['P', 'Punctuation'], ['S', 'Symbol'], ['Z', 'Separator'], ['M', 'Mark'], ['C', 'Control'],
];
const SUBCATEGORIES: [string, string][] = [
  ['Lu', 'Uppercase Letter'], ['Ll', 'Lowercase Letter'], ['Nd', 'Decimal Digit'], ['Sc', 'Currency Symbol'],
];
// Unicode's list of scripts; the program's link scope lets the browser open it.
const UNICODE_SCRIPTS = 'https://www.unicode.org/standard/supported.html';

const SCRIPTS: [string, string][] = [
  ['Latin', 'Latin alphabet'], ['Greek', 'Greek'], ['Cyrillic', 'Cyrillic'], ['Hebrew', 'Hebrew'], ['Arabic', 'Arabic'],
  ['Armenian', 'Armenian'], ['Georgian', 'Georgian'], ['Han', 'Chinese / Japanese Kanji'], ['Hiragana', 'Japanese Hiragana'],
  ['Katakana', 'Japanese Katakana'], ['Hangul', 'Korean Hangul'], ['Devanagari', 'Hindi / Sanskrit'], ['Bengali', 'Bengali'],
  ['Gujarati', 'Gujarati'], ['Gurmukhi', 'Punjabi'], ['Tamil', 'Tamil'], ['Telugu', 'Telugu'], ['Kannada', 'Kannada'],
  ['Malayalam', 'Malayalam'], ['Sinhala', 'Sinhala'], ['Thai', 'Thai'], ['Lao', 'Lao'], ['Myanmar', 'Burmese'],
  ['Khmer', 'Cambodian'], ['Tibetan', 'Tibetan'], ['Ethiopic', 'Amharic / Geʼez'],
];
export const PRESETS: { label: string; scripts: string[]; description: string }[] = [
  { label: 'Japanese', scripts: ['Hiragana', 'Katakana', 'Han'], description: 'Hiragana + Katakana + Han (Kanji)' },
  { label: 'CJK', scripts: ['Han', 'Hiragana', 'Katakana', 'Hangul', 'Bopomofo'], description: 'Chinese + Japanese + Korean' },
  { label: 'Cyrillic + Latin', scripts: ['Latin', 'Cyrillic'], description: 'Bilingual Latin / Cyrillic text' },
  { label: 'Arabic + Latin', scripts: ['Latin', 'Arabic'], description: 'Bilingual Latin / Arabic text' },
  {
    label: 'Indic', scripts: ['Devanagari', 'Bengali', 'Gujarati', 'Gurmukhi', 'Tamil', 'Telugu', 'Kannada', 'Malayalam'],
    description: 'Major Indic scripts',
  },
];

function PropertyPicker({ name, negated, negateAria, onName, onNegate, onPreset }: {
  name: string; negated: boolean; negateAria: string;
  onName: (name: string) => void; onNegate: (negated: boolean) => void; onPreset: (scripts: string[]) => void;
}) {
  const pills = (items: [string, string][]) => (
    <span className="ins-pills">
      {items.map(([value, title]) => (
        <button key={value} type="button" title={title} className={`ins-pill${value === name ? ' ins-pill-on' : ''}`} onClick={() => onName(value)}>
          {value}
        </button>
      ))}
    </span>
  );
  return (
    <div className="ins-property">
      <Row label={t('ui.inspector.char.propertyName')}>
        <input className="ins-input" value={name} placeholder={t('ui.inspector.char.propertyPlaceholder')} {...noAutocorrect} onChange={(e) => onName(e.target.value)} />
      </Row>
      <Row label={t('ui.inspector.char.negate')}>
        <ToggleSwitch checked={negated} onChange={onNegate} label={negateAria} />
      </Row>
      <div className="ins-hints">
        <div className="ins-hint-row"><span className="ins-hint-label">{t('ui.inspector.char.categories')}</span>{pills(CATEGORIES)}</div>
        <div className="ins-hint-row"><span className="ins-hint-label">{t('ui.inspector.char.subcategories')}</span>{pills(SUBCATEGORIES)}</div>
        <div className="ins-hint-row"><span className="ins-hint-label">{t('ui.inspector.char.scripts')}</span>{pills(SCRIPTS)}</div>
        <div className="ins-hint-row">
          <span className="ins-hint-label">{t('ui.inspector.char.multiscript')}</span>
          <span className="ins-pills">
            {PRESETS.map((p) => (
              <button key={p.label} type="button" className="ins-pill ins-pill-preset" title={t('ui.inspector.char.multiscriptTooltip', { description: p.description })} onClick={() => onPreset(p.scripts)}>
                {p.label}
              </button>
            ))}
          </span>
        </div>
      </div>
      <p className="ins-note">
        {t('ui.inspector.char.unicodeNote')}{' '}
        <button type="button" className="ins-link" onClick={() => openExternal(UNICODE_SCRIPTS)}>
          {t('ui.inspector.char.unicodeLink')}
        </button>
        {t('ui.inspector.char.unicodeNoteSuffix')}
      </p>
      <p className="ins-note">
        <strong>{t('ui.inspector.char.tip')}</strong> {t('ui.inspector.char.tipBody')} <code>[\p{'{'}Hiragana{'}'}\p{'{'}Katakana{'}'}\p{'{'}Han{'}'}]</code>.
      </p>
    </div>
  );
}

function CharacterEditor({ node }: { node: CharacterNode }) {
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  if (node.kind === 'dot') return null;
  if (node.kind === 'literal') {
    return (
      <Row label={t('ui.inspector.char.patternText')}>
        <input className="ins-input ins-mono" value={showLiteral(node.value)} {...noAutocorrect} onChange={(e) => store().updateCharNode(node.id, { value: storeLiteral(e.target.value) })} />
      </Row>
    );
  }
  const prop = /^([pP])\{(.*)\}$/s.exec(node.value);
  if (prop) {
    const negated = prop[1] === 'P';
    return (
      <PropertyPicker
        name={prop[2]}
        negated={negated}
        negateAria={t('ui.inspector.char.negateUnicode')}
        onName={(name) => store().updateCharNode(node.id, { value: `${negated ? 'P' : 'p'}{${name}}` })}
        onNegate={(on) => store().updateCharNode(node.id, { value: `${on ? 'P' : 'p'}{${prop[2]}}` })}
        onPreset={(scripts) => {
          const text = `${negated ? '[^' : '['}${scripts.map((s) => `\\p{${s}}`).join('')}]`;
          const first = parsePattern(text, [], flavor).body[0];
          if (first?.type === 'class') store().replaceNodeById(node.id, first);
        }}
      />
    );
  }
  return (
    <Row label={t('ui.inspector.char.negate')}>
      <ToggleSwitch checked={node.negated} onChange={(negated) => store().updateCharNode(node.id, { negated })} label={t('ui.inspector.char.negateEscape')} />
    </Row>
  );
}

const FLAG_LETTERS = ['i', 'm', 's', 'x'];

function GroupEditor({ node }: { node: GroupNode }) {
  const readOnly: Partial<Record<string, string>> = { atomic: 'atomic', branchReset: 'branchReset', balancing: 'balancing' };
  const fixed = readOnly[node.kind];
  if (fixed) {
    return (
      <>
        <Row label={t('ui.inspector.group.kindLabel')}><span className="ins-static">{t(`ui.inspector.group.${fixed}Label`)}</span></Row>
        <p className="ins-note">{t(`ui.inspector.group.${fixed}Flavors`)}</p>
      </>
    );
  }
  const on = node.flagsOn ?? '';
  const off = node.flagsOff ?? '';
  if (node.kind === 'nonCapturing' && (on || off)) {
    const shown = on || off ? `${on}${off ? `-${off}` : ''}` : 'i';
    const toggle = (row: 'on' | 'off', letter: string, checked: boolean) => {
      let nextOn = on;
      let nextOff = off;
      if (row === 'on') {
        nextOn = checked ? (on.includes(letter) ? on : on + letter) : on.replace(letter, '');
        if (checked) nextOff = off.replace(letter, '');
      } else {
        nextOff = checked ? (off.includes(letter) ? off : off + letter) : off.replace(letter, '');
        if (checked) nextOn = on.replace(letter, '');
      }
      store().updateGroupNode(node.id, { flagsOn: nextOn, flagsOff: nextOff });
    };
    return (
      <>
        <Row label={t('ui.inspector.group.kindLabel')}><span className="ins-static">{t('ui.inspector.group.scopedFlagsLabel')} <code>{shown}</code></span></Row>
        <p className="ins-note">{t('ui.inspector.group.scopedFlagsFlavors')}</p>
        {(['on', 'off'] as const).map((row) => (
          <div key={row} className="ins-row">
            <span className="ins-row-label">{t(row === 'on' ? 'ui.inspector.group.flagsOn' : 'ui.inspector.group.flagsOff')}</span>
            <span className="ins-checks">
              {FLAG_LETTERS.map((letter) => (
                <label key={letter} className="ins-check">
                  <input
                    type="checkbox"
                    checked={(row === 'on' ? on : off).includes(letter)}
                    aria-label={t(row === 'on' ? 'ui.inspector.group.flagOnAria' : 'ui.inspector.group.flagOffAria', { letter })}
                    onChange={(e) => toggle(row, letter, e.target.checked)}
                  />
                  <code>{letter}</code>
                </label>
              ))}
            </span>
          </div>
        ))}
      </>
    );
  }
  return (
    <>
      <Row label={t('ui.inspector.group.name')}>
        <input
          className="ins-input ins-mono"
          value={node.name}
          placeholder={t('ui.inspector.group.namePlaceholder')}
          {...noAutocorrect}
          onChange={(e) => {
            const name = e.target.value;
            store().updateGroupNode(node.id, name.trim() ? { kind: 'named', name } : { kind: 'capturing', name: '' });
          }}
        />
      </Row>
      <Row label={t('ui.inspector.group.nonCapturing')}>
        <ToggleSwitch
          checked={node.kind === 'nonCapturing'}
          label={t('ui.inspector.group.nonCapturing')}
          onChange={(nc) => store().updateGroupNode(node.id, { kind: nc ? 'nonCapturing' : node.name ? 'named' : 'capturing' })}
        />
      </Row>
    </>
  );
}

function AnchorEditor({ node }: { node: { id: string; kind: AnchorKind } }) {
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  return (
    <Row label={t('ui.inspector.anchor.label')}>
      <select className="ins-select" value={node.kind} onChange={(e) => store().updateAnchorNode(node.id, e.target.value as AnchorKind)}>
        {anchorKindsFor(flavor).map((k) => <option key={k} value={k}>{t(`ui.inspector.anchor.${k}`)}</option>)}
      </select>
    </Row>
  );
}

function LookaroundEditor({ node }: { node: LookaroundNode }) {
  return (
    <>
      <Row label={t('ui.inspector.lookaround.direction')}>
        <select className="ins-select" value={node.kind} onChange={(e) => store().updateLookaroundNode(node.id, { kind: e.target.value as LookaroundNode['kind'] })}>
          <option value="lookahead">{t('ui.inspector.lookaround.ahead')}</option>
          <option value="lookbehind">{t('ui.inspector.lookaround.behind')}</option>
        </select>
      </Row>
      <Row label={t('ui.inspector.lookaround.negate')}>
        <ToggleSwitch checked={node.negated} label={t('ui.inspector.lookaround.negate')} onChange={(negated) => store().updateLookaroundNode(node.id, { negated })} />
      </Row>
    </>
  );
}

function BackRefEditor({ node }: { node: BackReferenceNode }) {
  const byName = typeof node.ref === 'string';
  return (
    <>
      <Row label={t('ui.inspector.backref.mode')}>
        <select
          className="ins-select"
          aria-label={t('ui.inspector.backref.modeAria')}
          title={t('ui.inspector.backref.modeTitle')}
          value={node.mode === 'pattern' ? 'pattern' : 'text'}
          onChange={(e) => {
            if (e.target.value === 'pattern') store().updateBackRefNode(node.id, node.ref, 'pattern');
            else {
              // The store's update can only set a mode, so text mode is a replacement without one.
              const { mode: _mode, ...plain } = node;
              store().replaceNodeById(node.id, { ...plain });
            }
          }}
        >
          <option value="text">{t('ui.inspector.backref.modeText')}</option>
          <option value="pattern">{t('ui.inspector.backref.modePattern')}</option>
        </select>
      </Row>
      <Row label={t('ui.inspector.backref.refType')}>
        <select
          className="ins-select"
          aria-label={t('ui.inspector.backref.refTypeAria')}
          value={byName ? 'name' : 'number'}
          onChange={(e) => store().updateBackRefNode(node.id, e.target.value === 'name' ? 'name' : 1)}
        >
          <option value="number">{t('ui.inspector.backref.byNumber')}</option>
          <option value="name">{t('ui.inspector.backref.byName')}</option>
        </select>
      </Row>
      {byName ? (
        <Row label={t('ui.inspector.backref.groupName')}>
          <input className="ins-input ins-mono" value={node.ref as string} placeholder={t('ui.inspector.backref.groupNamePlaceholder')} {...noAutocorrect} onChange={(e) => store().updateBackRefNode(node.id, e.target.value)} />
        </Row>
      ) : (
        <Row label={t('ui.inspector.backref.groupNumber')}>
          <NumberStepper
            value={typeof node.ref === 'number' ? Math.max(1, node.ref) : 1}
            min={1}
            max={99}
            label={t('ui.inspector.backref.groupNumberLabel')}
            onChange={(n) => store().updateBackRefNode(node.id, Math.max(1, n))}
          />
        </Row>
      )}
    </>
  );
}

function ConditionalEditor({ node }: { node: ConditionalNode }) {
  const c = node.condition;
  let condition: string;
  if (c.kind === 'groupRef') condition = t(typeof c.ref === 'string' ? 'ui.inspector.conditional.ifGroupNamed' : 'ui.inspector.conditional.ifGroupNumbered', { ref: c.ref });
  else if (c.kind === 'recursion') {
    condition = c.ref === null
      ? t('ui.inspector.conditional.ifRecursing')
      : t(typeof c.ref === 'string' ? 'ui.inspector.conditional.ifRecursingNamed' : 'ui.inspector.conditional.ifRecursingNumbered', { ref: c.ref });
  } else condition = t('ui.inspector.conditional.ifLookaround');
  return (
    <>
      <Row label={t('ui.inspector.conditional.label')}><code className="ins-static">(?(…)…)</code></Row>
      <p className="ins-note">{t('ui.inspector.conditional.flavors')}</p>
      <Row label={t('ui.inspector.conditional.condition')}><span className="ins-static">{condition}</span></Row>
      <Row label={t('ui.inspector.conditional.branches')}>
        <span className="ins-static">{t(node.noBranch && node.noBranch.length > 0 ? 'ui.inspector.conditional.yesAndElse' : 'ui.inspector.conditional.yesOnly')}</span>
      </Row>
    </>
  );
}

function ClassEditor({ node }: { node: ClassNode }) {
  return (
    <>
      <Row label={t('ui.inspector.class.negate')}>
        <ToggleSwitch checked={node.negated} label={t('ui.inspector.class.negateLabel')} onChange={(negated) => store().updateClassNode(node.id, { negated })} />
      </Row>
      {node.children.length === 0 && <p className="ins-note">{t('ui.inspector.class.dropHint')}</p>}
    </>
  );
}

export function CharRangeEditor({ node }: { node: RangeNode }) {
  return (
    <div className="ins-range">
      {(['from', 'to'] as const).map((side) => (
        <Row key={side} label={t(`ui.inspector.range.${side}`)}>
          <input
            className="ins-input ins-mono ins-char"
            maxLength={1}
            value={node[side]}
            aria-label={t(`ui.inspector.range.${side}Aria`)}
            {...noAutocorrect}
            onChange={(e) => store().updateRangeNode(node.id, { [side]: e.target.value })}
          />
        </Row>
      ))}
    </div>
  );
}

function PosixEditor({ node }: { node: PosixNode }) {
  return (
    <>
      <Row label={t('ui.inspector.posix.name')}>
        <input className="ins-input ins-mono" value={node.name} placeholder={t('ui.inspector.posix.placeholder')} aria-label={t('ui.inspector.posix.aria')} {...noAutocorrect} onChange={(e) => store().updatePosixNode(node.id, { name: e.target.value })} />
      </Row>
      <Row label={t('ui.inspector.posix.negate')}>
        <ToggleSwitch checked={node.negated} label={t('ui.inspector.posix.negateLabel')} onChange={(negated) => store().updatePosixNode(node.id, { negated })} />
      </Row>
    </>
  );
}

function UnicodePropertyEditor({ node }: { node: UnicodePropertyNode }) {
  return (
    <PropertyPicker
      name={node.name}
      negated={node.negated}
      negateAria={t('ui.inspector.char.negateUnicode')}
      onName={(name) => store().updateUnicodePropertyNode(node.id, { name })}
      onNegate={(negated) => store().updateUnicodePropertyNode(node.id, { negated })}
      onPreset={(scripts) => store().replaceNodeById(node.id, makeClass(scripts.map((s) => {
        const c = classifyUnicodeProperty(s);
        return makeUnicodeProperty(s, node.negated, c.property, c.value);
      })))}
    />
  );
}

export function NodeValueEditor({ node }: { node: RegexNode }) {
  switch (node.type) {
    case 'character': return <CharacterEditor node={node} />;
    case 'group': return <GroupEditor node={node} />;
    case 'anchor': return <AnchorEditor node={node} />;
    case 'lookaround': return <LookaroundEditor node={node} />;
    case 'backReference': return <BackRefEditor node={node} />;
    case 'conditional': return <ConditionalEditor node={node} />;
    case 'class': return <ClassEditor node={node} />;
    case 'range': return <CharRangeEditor node={node} />;
    case 'posix': return <PosixEditor node={node} />;
    case 'unicodeProperty': return <UnicodePropertyEditor node={node} />;
    default: return null;
  }
}
