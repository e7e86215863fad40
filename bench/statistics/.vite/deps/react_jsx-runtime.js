import { t as require_jsx_runtime } from "./jsx-runtime-BpsXDUiD.js";
export default require_jsx_runtime();
