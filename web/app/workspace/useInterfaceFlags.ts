import { useCallback, useMemo } from 'react';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { updateSettingsMutation } from '../../api';
import { useAuthController } from '../session';
import { interfaceFlagDefaults, readInterfaceFlags, type InterfaceFlagName, type InterfaceFlagValues } from './interfaceFlags';

/** The effective interface flags and the way to change one. */
export interface InterfaceFlags {
  values: InterfaceFlagValues;
  defaults: InterfaceFlagValues;
  saving: boolean;
  error: string | null;
  setFlag(name: InterfaceFlagName, value: boolean): void;
}

/** One flag of `InterfaceFlags`. */
export interface InterfaceFlag {
  value: boolean;
  defaultValue: boolean;
  saving: boolean;
  error: string | null;
  setValue(value: boolean): void;
}

/** The message under the flag list after a change the server refused. */
export const FLAGS_SAVE_ERROR = 'Не удалось сохранить настройки';

/**
 * The user's interface flags, read from the profile's settings; a change is
 * an optimistic settings patch with just that flag, rolled back on failure.
 */
export function useInterfaceFlags(): InterfaceFlags {
  const { user } = useAuthController();
  const queryClient = useQueryClient();
  const mutation = useMutation(updateSettingsMutation(queryClient));
  const defaults = useMemo(() => interfaceFlagDefaults(), []);
  const settings = user?.settings;
  const values = useMemo(() => readInterfaceFlags(settings, defaults), [settings, defaults]);
  const { mutate } = mutation;
  const setFlag = useCallback((name: InterfaceFlagName, value: boolean) => mutate({ featureFlags: { [name]: value } }), [mutate]);
  return { values, defaults, saving: mutation.isPending, error: mutation.isError ? FLAGS_SAVE_ERROR : null, setFlag };
}

/** A single flag of `useInterfaceFlags`. */
export function useInterfaceFlag(name: InterfaceFlagName): InterfaceFlag {
  const flags = useInterfaceFlags();
  const { setFlag } = flags;
  const setValue = useCallback((value: boolean) => setFlag(name, value), [name, setFlag]);
  return { value: flags.values[name], defaultValue: flags.defaults[name], saving: flags.saving, error: flags.error, setValue };
}
