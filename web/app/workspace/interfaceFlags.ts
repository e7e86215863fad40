import { FEATURE_FLAG_DEFAULTS } from '../../build-settings';

/** The user's interface flags. */
export type InterfaceFlagName = 'editorHeaderInSurface' | 'editorFocusBlur' | 'editorRoundedSurface';

/** Effective values of every flag. */
export type InterfaceFlagValues = Readonly<Record<InterfaceFlagName, boolean>>;

/** The flags in list order with their labels and descriptions. */
export const INTERFACE_FLAGS: readonly { readonly name: InterfaceFlagName; readonly label: string; readonly description: string }[] = [
  {
    name: 'editorHeaderInSurface',
    label: 'Кнопки заметки над текстом',
    description: 'Полоса с кнопками заметки стоит внутри белой области, прямо над заголовком, а не у края окна.',
  },
  {
    name: 'editorFocusBlur',
    label: 'Фокусирующие боковые панели',
    description: 'На компьютере поля слева и справа от заметки приглушены, чтобы взгляд оставался на тексте.',
  },
  {
    name: 'editorRoundedSurface',
    label: 'Скруглённая область редактора',
    description: 'На компьютере у белой области с заметкой скруглены углы.',
  },
];

/** A build setting read as a flag: `1`, `true`, `yes` or `on` (trimmed, any case) or boolean true; anything else false. */
export function buildFlagSetting(value: unknown): boolean {
  if (typeof value === 'boolean') return value;
  if (typeof value !== 'string') return false;
  return ['1', 'true', 'yes', 'on'].includes(value.trim().toLowerCase());
}

/** The flag defaults: two fixed, the focus flag from the build. */
export function interfaceFlagDefaults(build: Readonly<Record<string, unknown>> = FEATURE_FLAG_DEFAULTS): InterfaceFlagValues {
  return { editorHeaderInSurface: true, editorFocusBlur: buildFlagSetting(build.editorFocusBlur), editorRoundedSurface: true };
}

function asRecord(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

/**
 * Effective flag values from the profile's settings: the defaults, then the
 * older `editor.focusBlurEnabled` when `featureFlags` has no boolean
 * `editorFocusBlur`, then every boolean of `featureFlags` under a flag name.
 */
export function readInterfaceFlags(settings: unknown, defaults: InterfaceFlagValues = interfaceFlagDefaults()): InterfaceFlagValues {
  const values: Record<InterfaceFlagName, boolean> = { ...defaults };
  const record = asRecord(settings);
  const flags = asRecord(record?.featureFlags);
  const editor = asRecord(record?.editor);
  if (typeof flags?.editorFocusBlur !== 'boolean' && typeof editor?.focusBlurEnabled === 'boolean') values.editorFocusBlur = editor.focusBlurEnabled;
  for (const { name } of INTERFACE_FLAGS) {
    if (typeof flags?.[name] === 'boolean') values[name] = flags[name] as boolean;
  }
  return values;
}
