export { SignInScreen } from './SignInScreen';
export { ProviderButton, type ProviderButtonProps } from './ProviderButton';
export { providerPresentation, providerDisplayName, type ProviderPresentation, type ProviderIconKind } from './providerPresentation';
export { useProviderList, type ProviderListState } from './useProviderList';
